// The record text and the record folder.
#include "nucleo/launcher/registro.hpp"

#include "nucleo/apps/rotinas.hpp"
#include "nucleo/base/texto.hpp"
#include "nucleo/launcher/marcadores.hpp"
#include "nucleo/operacao/falhas.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos.hpp"

namespace lirno::launcher {

namespace fs = std::filesystem;
namespace pf = plataforma;

namespace {

// Written by the catalog refresh, a layer above; the name is all this needs of it.
using operacao::kArquivoDiagnostico;

std::string ler_texto(const fs::path& caminho) {
  auto r = pf::ler_arquivo(caminho);
  if (!r.ok() || !utf8_valido(*r)) return {};
  return std::move(*r);
}

// The first `n` characters of valid UTF-8 text (every byte that does not continue a
// character starts one).
std::string_view primeiros_caracteres(std::string_view texto, std::size_t n) {
  std::size_t contados = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if ((static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80) continue;
    if (contados == n) return texto.substr(0, i);
    ++contados;
  }
  return texto;
}

}  // namespace

std::string texto_do_registro(const fs::path& pasta_estado, std::string_view versao_launcher) {
  std::string s = "Lirno Launcher ";
  s += versao_launcher;
  s += "\n\n== erros.txt ==\n";
  s += ler_texto(pasta_estado / operacao::kArquivoDeErros);
  s += "\n== última troca do launcher ==\n";
  s += ler_texto(pasta_estado / kArquivoLogTroca);
  s += "\n== diagnostico.txt ==\n";
  s += ler_texto(pasta_estado / kArquivoDiagnostico);
  s += "\n== marcas ==\ntentado=";
  s += aparar(ler_texto(pasta_estado / kArquivoTentado));
  s += " pronto=";
  s += aparar(ler_texto(pasta_estado / kArquivoPronto));
  s += "\n";
  return std::string(primeiros_caracteres(s, kTetoDoRegistro));
}

Resultado<void> abrir_pasta_do_registro(const fs::path& pasta_estado) {
  (void)pf::criar_pastas(pasta_estado);
  return apps::mostrar_no_explorer(pasta_estado);
}

}  // namespace lirno::launcher
