// The scenario of the service's open, link, folder and removal tests: the install scenario
// seen through the facade, with programs that really start (and are ended when the test
// ends), a recording opener, and the records the failures leave.
#pragma once

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nucleo/servico/servico.hpp"
#include "plataforma/processos.hpp"
#include "tests/apoio/espera_real.hpp"
#include "tests/apps/cenario_instalacao.hpp"

namespace lirno::servico::teste_operacoes {

namespace fs = std::filesystem;
using apps::teste_instalacao::kAssinador;
using apps::teste_instalacao::kEditor;
using apps::teste_instalacao::programa_que_roda;
using apps::teste_instalacao::Versoes;

// A process that is gone or only a zombie no longer holds its image.
inline bool terminou(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string linha;
  if (!f || !std::getline(f, linha)) return true;
  const auto p = linha.rfind(')');
  return p != std::string::npos && p + 2 < linha.size() && linha[p + 2] == 'Z';
}

// The answer's code and ids, or "ok".
template <class T>
std::string resposta(const ResultadoComando<T>& r) {
  if (r.ok()) return "ok";
  std::string s(r.erro().codigo);
  for (const std::string& id : r.erro().ids) s += " " + id;
  return s;
}

class CenarioOperacoes : public apps::teste_instalacao::CenarioInstalacao {
 protected:
  ~CenarioOperacoes() override {
    plataforma::definir_abridor("");
    for (const fs::path& exe : vigiados_) encerrar(exe);
  }

  Servico& servico() { return t.servico(); }

  // Publishes the editor's version, with an executable that runs until killed or with the
  // package's plain text, which the system refuses to execute.
  void publicar_editor(const std::string& versao, bool executavel_roda,
                       const std::function<void(teste::Json&)>& mudar = {}) {
    Versoes v;
    v.editor = versao;
    if (executavel_roda) v.exe_editor = programa_que_roda();
    publicar(v, mudar);
  }
  void instalar_editor(const std::string& versao, bool executavel_roda) {
    publicar_editor(versao, executavel_roda);
    instalado(kEditor);
  }
  // Installs the app with these reasons, in a fresh operation.
  void instalar_com(const std::string& id, std::set<std::string> motivos) {
    auto ctx = contexto();
    auto r = instalar(ctx, id, std::move(motivos));
    ASSERT_TRUE(r.ok()) << texto_de_exibicao(r.erro());
  }
  // Changes the recorded state of one app and saves it, as an earlier operation would.
  template <class Mudar>
  void mudar_registro(const std::string& id, Mudar mudar) {
    auto ctx = contexto();
    mudar(ctx.estado.instalados.at(id));
    ASSERT_TRUE(operacao::salvar_estado(pasta_estado(), ctx.estado).ok());
  }

  // Starts over with no app installed: no records, app folders, shortcuts, registry keys or
  // failure records; the saved catalog stays.
  void esquecer_apps() {
    for (const fs::path& exe : vigiados_) encerrar(exe);
    auto ctx = contexto();
    ctx.estado.instalados.clear();
    ASSERT_TRUE(operacao::salvar_estado(pasta_estado(), ctx.estado).ok());
    for (const char* id : {kEditor, kAssinador}) fs::remove_all(app(id));
    fs::remove(pasta_estado() / "erros.txt");
    (void)registro().apagar_arvore(plataforma::Colmeia::HKCU, "Software");
    fs::remove_all(t.ambiente().pasta_atalhos);
    fs::create_directories(t.ambiente().pasta_atalhos);
  }

  fs::path exe_editor(const std::string& versao) {
    const fs::path exe = this->versao(kEditor, versao) / "editor.exe";
    vigiados_.insert(exe);
    return exe;
  }
  fs::path exe_assinador(const std::string& versao = "1.0.0") {
    const fs::path exe = this->versao(kAssinador, versao) / "bin" / "assinador.exe";
    vigiados_.insert(exe);
    return exe;
  }
  // Running processes of the executable (the test ends them when it ends).
  std::size_t rodando(const fs::path& exe) {
    vigiados_.insert(exe);
    return plataforma::processos_do_executavel(exe).size();
  }
  void encerrar(const fs::path& exe) {
    for (pid_t pid : plataforma::processos_do_executavel(exe)) {
      ::kill(pid, SIGKILL);
      EXPECT_TRUE(teste::ate_que([&] { return terminou(pid); }));
    }
  }
  // Starts the installed executable outside the launcher, making its app folder in use.
  // Returns once the program has written its report beside itself, so that snapshots taken
  // afterwards do not race with it.
  void iniciar_fora(const fs::path& exe) {
    vigiados_.insert(exe);
    ASSERT_TRUE(plataforma::iniciar_destacado(exe).ok());
    const fs::path relato = exe.string() + ".relato";
    ASSERT_TRUE(teste::ate_que([&] { return fs::exists(relato); }));
  }

  // The opener becomes a recorder of its calls; `abertos` reads what it was given.
  void gravar_aberturas() {
    gravador_ = base().parent_path() / "bin" / "abridor";
    fs::create_directories(gravador_.parent_path());
    fs::copy_file(LIRNO_AJUDANTE_PROCESSO, gravador_, fs::copy_options::overwrite_existing);
    fs::permissions(gravador_, fs::perms(0755));
    plataforma::definir_abridor(gravador_.string());
  }
  // The targets handed to the opener so far, once `quantos` calls have arrived.
  std::vector<std::string> abertos(std::size_t quantos) {
    std::vector<std::string> alvos;
    EXPECT_TRUE(teste::ate_que([&] {
      alvos = ler_aberturas();
      return alvos.size() >= quantos;
    }));
    return alvos;
  }

  // The failure lines of erros.txt, without their time, version and detail.
  std::vector<std::string> falhas() {
    std::vector<std::string> r;
    std::istringstream s(t.ler_estado("erros.txt"));
    std::string linha;
    while (std::getline(s, linha)) {
      const auto op = linha.find(" op=");
      const auto detalhe = linha.find(" detalhe=");
      if (op != std::string::npos) r.push_back(linha.substr(op + 1, detalhe - op - 1));
    }
    return r;
  }

  // The snapshot without the failure records, which a refused operation adds.
  teste::FotoDaInstalacao foto_sem_falhas() {
    teste::FotoDaInstalacao f = foto();
    f.entradas.erase("base/Estado/erros.txt");
    return f;
  }

  // The installed apps on disk with their reasons.
  std::map<std::string, std::set<std::string>> motivos_no_disco() {
    std::map<std::string, std::set<std::string>> r;
    for (const auto& [id, i] : estado_no_disco().instalados) r[id] = i.motivos;
    return r;
  }

 private:
  // Each call of the recorder is its arguments, each ended by a NUL, then a line feed.
  std::vector<std::string> ler_aberturas() {
    std::vector<std::string> alvos;
    const std::string tudo = teste::ler(fs::path(gravador_.string() + ".chamadas"));
    std::vector<std::string> argumentos;
    std::string arg;
    for (char c : tudo) {
      if (c == '\0') {
        argumentos.push_back(arg);
        arg.clear();
      } else if (c == '\n' && arg.empty()) {
        if (argumentos.size() == 2) alvos.push_back(argumentos[1]);
        argumentos.clear();
      } else {
        arg += c;
      }
    }
    return alvos;
  }

  std::set<fs::path> vigiados_;
  fs::path gravador_;
};

}  // namespace lirno::servico::teste_operacoes
