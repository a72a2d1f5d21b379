// Writing and removing an app's Start-menu shortcut.
#include "nucleo/apps/atalhos.hpp"

#include <vector>

#include "nucleo/base/utilidades.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/executavel.hpp"
#include "plataforma/lnk.hpp"
#include "plataforma/shell.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
using operacao::texto_do_caminho;

namespace {

// Wraps a shell-link failure as a Sistema error whose text is "io:" followed by the system's own
// error text.
Erro erro_de_link(const plataforma::ErroSo& e) {
  return Erro(TipoErro::Sistema, "io:" + e.texto());
}

// The same folder, component by component; a trailing separator adds no component.
bool mesma_pasta(const fs::path& a, const fs::path& b) {
  // Iterating a path yields its components, and a trailing separator yields an empty last one;
  // skipping empties makes "dir/sub/" and "dir/sub" compare equal.
  std::vector<fs::path> ca, cb;
  for (const fs::path& c : a)
    if (!c.empty()) ca.push_back(c);
  for (const fs::path& c : b)
    if (!c.empty()) cb.push_back(c);
  return ca == cb;
}

}  // namespace

Resultado<fs::path> caminho_do_atalho(const fs::path& pasta, std::string_view nome) {
  const Erro recusa(TipoErro::Sistema, std::string(kTextoAtalhoInseguro));
  // A NUL would end the path early at the system call: "a\0b" would write "a".
  if (nome.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return recusa;
  const fs::path caminho = pasta / (std::string(nome) + ".lnk");
  // The link must sit directly inside pasta, compared component by component, so a joined path
  // whose parent differs from pasta is refused.
  if (!caminho.has_parent_path() || !mesma_pasta(caminho.parent_path(), pasta)) return recusa;
  return caminho;
}

Resultado<void> criar_atalho_do_app(const fs::path& pasta, std::string_view id,
                                    std::string_view nome, const fs::path& executavel) {
  // The folder is created first, so it may already exist when a later step fails.
  if (auto r = plataforma::criar_pastas(pasta); !r.ok()) return erro_de_io(r.erro());
  const fs::path& launcher = plataforma::caminho_do_executavel();
  if (launcher.empty())
    return erro_de_io(
        plataforma::erro_de_codigo_windows(plataforma::codigo::kArquivoNaoEncontrado));
  auto link = plataforma::LinkDoShell::para_alvo(launcher);
  if (!link.ok()) return erro_de_link(link.erro());
  link->definir_argumentos("--abrir " + std::string(id));
  // An executable given as a bare file name has no parent, and then no working folder is set.
  if (executavel.has_parent_path())
    link->definir_pasta_de_trabalho(texto_do_caminho(executavel.parent_path()));
  link->definir_icone(texto_do_caminho(executavel), 0);
  // The name is checked only here, after the folder was created, so an unsafe name can still leave
  // that folder behind.
  auto caminho = caminho_do_atalho(pasta, nome);
  if (!caminho.ok()) return std::move(caminho).erro();
  if (auto r = link->gravar(*caminho); !r.ok()) return erro_de_link(r.erro());
  // The shell is notified only after the link was written.
  plataforma::notificar_mudanca_de_associacoes();
  return {};
}

Resultado<void> remover_atalho_do_app(const fs::path& pasta, std::string_view nome) {
  auto caminho = caminho_do_atalho(pasta, nome);
  if (!caminho.ok()) return std::move(caminho).erro();
  (void)plataforma::remover_arquivo(*caminho);
  // The removal's outcome is discarded, so a missing or locked link still answers success.
  return {};
}

}  // namespace lirno::apps
