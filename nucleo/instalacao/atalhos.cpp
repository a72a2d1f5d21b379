// The launcher's shortcuts and the paths it installs to.
#include "nucleo/instalacao/atalhos.hpp"

#include "nucleo/instalacao/tipos.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/lnk.hpp"

namespace lirno::instalacao {

namespace fs = std::filesystem;

// EmUso and ProgramasAbertos each have their own code. Outro falls out of the switch to
// kCodigoSistema, as does any value the switch does not list.
std::string_view codigo_da_instalacao(const ErroInstalacao& erro) {
  switch (erro.tipo) {
    case ErroInstalacao::Tipo::EmUso: return kCodigoEmUso;
    case ErroInstalacao::Tipo::ProgramasAbertos: return kCodigoProgramasAbertos;
    case ErroInstalacao::Tipo::Outro: break;
  }
  return kCodigoSistema;
}

fs::path executavel_instalado(const LocaisDoLauncher& locais) { return locais.pasta / kExecutavel; }

fs::path atalho_menu_iniciar(const LocaisDoLauncher& locais) {
  // The Start-menu link goes in a kMarca subfolder of the programs folder. desinstalar_launcher
  // removes that subfolder only when it is empty.
  return locais.pasta_programas / kMarca / (locais.nome_produto + ".lnk");
}

fs::path atalho_area_de_trabalho(const LocaisDoLauncher& locais) {
  return locais.pasta_area_de_trabalho / (locais.nome_produto + ".lnk");
}

// The steps stop at the first failure, each mapped through erro_de_io. The link's folder is
// created before the target is resolved, so a failure after that point leaves the folder behind.
Resultado<void> escrever_atalho(const fs::path& atalho, const fs::path& alvo,
                                std::string_view descricao) {
  if (auto r = plataforma::criar_pastas(atalho.parent_path()); !r.ok()) return erro_de_io(r.erro());
  auto canonico = plataforma::caminho_canonico(alvo);
  if (!canonico.ok()) return erro_de_io(canonico.erro());
  auto link = plataforma::LinkDoShell::para_alvo(*canonico);
  if (!link.ok()) return erro_de_io(link.erro());
  link->definir_descricao(std::string(descricao));
  // The working folder is the parent of the canonical target, not of alvo as it was given.
  link->definir_pasta_de_trabalho(operacao::texto_do_caminho(canonico->parent_path()));
  if (auto r = link->gravar(atalho); !r.ok()) return erro_de_io(r.erro());
  return {};
}

}  // namespace lirno::instalacao
