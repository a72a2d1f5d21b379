// An installed app's file associations, registered for the current user only: one ProgID
// per file type, the executable under "Applications", the app as a registered application
// with capabilities, and an "Open with" entry on each extension. The app is offered for its
// types but never made an extension's default handler. Registration is re-applied at
// almost every operation, so a registration found current is left untouched.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"
#include "nucleo/operacao/estado.hpp"
#include "plataforma/registro.hpp"

namespace lirno::apps {

// One file type an app opens.
struct TipoArquivo {
  std::string chave;                           // the ProgID's suffix
  std::vector<std::string> extensoes;          // ".pdf", in file order
  std::optional<std::string> nome;             // shown to the user
  std::optional<std::filesystem::path> icone;  // an icon file inside the version folder
  bool operator==(const TipoArquivo&) const = default;
};

// The only extensions an app may associate (the last is the maker's own format).
inline constexpr std::array<std::string_view, 20> EXTENSOES_PERMITIDAS{
    ".pdf", ".png", ".jpg",  ".jpeg", ".gif",  ".webp", ".txt",  ".log",  ".md",  ".markdown",
    ".csv", ".dxf", ".xlsx", ".xlsm", ".pptx", ".pptm", ".docx", ".docm", ".ifc", ".lnfd",
};

inline constexpr std::string_view kTextoExecutavelInseguro =
    "nome de executável inseguro para o registro";
inline constexpr std::string_view kTextoTipoInvalido = "tipo de associação inválido";

// A character below U+0020 or from U+007F to U+009F.
bool tem_controle(std::string_view texto);

// One of EXTENSOES_PERMITIDAS exactly: ".PDF" and ".pdf " are not.
bool extensao_permitida(std::string_view extensao);

// An executable file name fit for a registry key name and an open command: at most 64
// bytes, ending in ".exe" in any letter case, no control character and none of
// \ / : * ? " < > | %.
bool executavel_seguro(std::string_view nome);

// The executable file names of the installed apps other than `id` that the launcher
// opens. Software\Classes\Applications\<name> is one key for every app whose executable
// has that name (letter case aside), so no app may rewrite or delete it while another
// installed app names it.
std::vector<std::string> executaveis_de_outros_apps(
    const std::map<std::string, operacao::Instalado>& instalados, std::string_view id);

// Registers the types for the app (display name `nome`, installed executable
// `executavel`), unless the registration read back is current: then nothing is written
// and the shell is not notified. Otherwise the old registration is removed and the whole
// one written again, then the shell is notified. `tipos` must not be empty.
Resultado<void> registrar_associacoes(plataforma::Registro& registro, std::string_view marca,
                                      std::string_view id, std::string_view nome,
                                      const std::filesystem::path& executavel,
                                      const std::vector<TipoArquivo>& tipos,
                                      const std::vector<std::string>& executaveis_de_outros);

// Removes everything registrar_associacoes wrote for the app, and only that: values that
// other programs put under an extension's OpenWithProgids stay, and so does the shared
// Applications key while another app names it. Notifies the shell when the app had a
// registration.
Resultado<void> remover_associacoes(plataforma::Registro& registro, std::string_view marca,
                                    std::string_view id,
                                    const std::vector<std::string>& executaveis_de_outros);

// Removes every key and value that registrar_associacoes writes for these types and this
// executable, whether that registration completed or not. A registration cut short before
// its association key lists its ProgIDs leaves keys that remover_associacoes cannot find;
// an install that undoes itself knows the types it registered and clears them here. The
// shared Applications key stays while another app names it. Never fails.
void apagar_registracao(plataforma::Registro& registro, std::string_view marca, std::string_view id,
                        const std::filesystem::path& executavel,
                        const std::vector<TipoArquivo>& tipos,
                        const std::vector<std::string>& executaveis_de_outros);

}  // namespace lirno::apps
