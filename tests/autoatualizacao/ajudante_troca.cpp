// A stand-in for the launcher in the swap tests. Its version and behaviour come from a
// line appended to its own file ("LIRNO-AJUDANTE versao=X modo=M"), so that copies of one
// build play the old and the new launcher. Started with "--pos-atualizacao <versao>
// <token>" it confirms the swap through the real service, as the start-up does; started
// without arguments it runs the start-up check and relaunches when that rolled back.
// What it did goes to files in the Estado folder, which the tests read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nucleo/autoatualizacao/reabrir.hpp"
#include "nucleo/base/configuracao.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "nucleo/rede/download.hpp"
#include "nucleo/servico/servico.hpp"
#include "plataforma/executavel.hpp"
#include "plataforma/registro.hpp"

namespace {

using namespace lirno;

struct Papel {
  std::string versao;
  std::string modo;
};

// The last "LIRNO-AJUDANTE " line of the running image, which ends with it.
Papel ler_papel() {
  std::ifstream f("/proc/self/exe", std::ios::binary);
  f.seekg(0, std::ios::end);
  const std::streamoff tamanho = f.tellg();
  const std::streamoff fim = std::min<std::streamoff>(tamanho, 256);
  f.seekg(tamanho - fim);
  std::string bytes(static_cast<std::size_t>(fim), '\0');
  f.read(bytes.data(), fim);
  Papel p{"0.0.0", "confirmar"};
  const auto inicio = bytes.rfind("LIRNO-AJUDANTE ");
  if (inicio == std::string::npos) return p;
  const std::string linha = bytes.substr(inicio, bytes.find('\n', inicio) - inicio);
  auto campo = [&](const std::string& nome) -> std::string {
    const auto i = linha.find(nome + "=");
    if (i == std::string::npos) return {};
    const auto de = i + nome.size() + 1;
    return linha.substr(de, linha.find(' ', de) - de);
  };
  p.versao = campo("versao");
  p.modo = campo("modo");
  return p;
}

void anexar(const std::filesystem::path& arquivo, const std::string& linha) {
  const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string l = linha + "\n";
  (void)!::write(fd, l.data(), l.size());
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const Papel papel = ler_papel();
  auto ambiente = montar_ambiente({});
  if (!ambiente.ok()) return 20;
  const std::filesystem::path estado = operacao::pasta_estado(*ambiente);
  std::filesystem::create_directories(estado);
  Configuracao configuracao;
  configuracao.versao = papel.versao;
  configuracao.executavel = std::string(kExecutavel);
  servico::Servico s(configuracao, *ambiente, rede::criar_agente(),
                     plataforma::Registro::do_usuario());
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string chamada = papel.versao + ":";
  for (const std::string& a : args) chamada += " " + a;
  anexar(estado / "ajudante-chamadas.txt", chamada);

  if (args.empty()) {
    const auto exe = plataforma::caminho_do_executavel();
    auto r = s.verificar_troca_na_partida(exe, papel.versao);
    anexar(estado / "ajudante-partidas.txt",
           "partida " + papel.versao + " " +
               (r.ok() ? std::to_string(*r) : "erro:" + std::string(r.erro().codigo)));
    if (r.ok() && *r) return autoatualizacao::reabrir_launcher(exe).ok() ? 0 : 21;
    return 0;
  }
  if (args.size() < 3 || args[0] != "--pos-atualizacao") return 22;
  if (papel.modo == "sair") {
    anexar(estado / "ajudante-fim.txt", papel.versao + " sair");
    return 3;
  }
  if (papel.modo == "nunca") {
    anexar(estado / "ajudante-pid.txt", std::to_string(::getpid()));
    anexar(estado / "ajudante-fim.txt", papel.versao + " nunca");
    for (;;) ::pause();
  }
  const std::string token = papel.modo == "token-errado" ? std::string(32, '0') : args[2];
  auto r = s.confirmar_troca(args[1], token, papel.versao);
  anexar(estado / "ajudante-fim.txt",
         papel.versao + " " + (r.ok() ? std::to_string(*r) : std::string(r.erro().codigo)));
  // Refused or confirmed, the hand-over start ends by itself with exit code 0.
  return 0;
}
