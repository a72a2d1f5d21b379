// The flows that run without any window: the uninstall of one app asked by its Uninstall
// entry, the removal of every app, and the removal of the uninstaller's temporary copy.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "nucleo/servico/fachada.hpp"
#include "src/caixa_de_mensagem/caixa_de_mensagem.hpp"
#include "src/linha_de_comando/argumentos.hpp"
#include "src/programa/fluxos_do_launcher.hpp"

namespace lirno::programa {

inline constexpr std::string_view kTituloDaCaixa = "Lirno Launcher";
inline constexpr std::string_view kTextoAppAberto =
    "Este aplicativo está aberto. Feche-o e peça para desinstalar de novo.";
inline constexpr std::string_view kTextoNaoDesinstalou =
    "Não foi possível desinstalar agora. Abra o Lirno Launcher e desinstale pelo cartão do "
    "aplicativo.";

// The uninstaller's temporary copy: this name, in a folder of its own directly inside the
// user's temporary folder.
inline constexpr std::string_view kNomeDaCopia = "Desinstalar.exe";
inline constexpr std::string_view kPrefixoDaPastaDaCopia = "Lirno-Launcher-Desinstalar-";
// How long the copy's removal waits for the uninstaller to end before it goes ahead.
inline constexpr std::chrono::seconds kEsperaDoFimDoDesinstalador{30};
// How long the copy waits for the launcher that started it to end.
inline constexpr std::chrono::milliseconds kEsperaDeQuemRealocou{5000};
inline constexpr std::chrono::milliseconds kPassoDaEsperaDeQuemRealocou{20};

// 0 when done or the app is unknown, 2 when it is open, 1 otherwise; the box only when
// not silent.
int executar_desinstalar_app(servico::Fachada& fachada,
                             const linha_de_comando::PedidoDesinstalarApp& pedido,
                             caixa_de_mensagem::CaixaDeMensagem& caixa);
// 0 when done, 2 when an app is in use, 1 otherwise; never a box.
int executar_remover_programas(servico::Fachada& fachada);
// The uninstall's removal of the apps: an app in use refuses it as ProgramasAbertos.
FimDoFluxo remover_todos_os_programas(servico::Fachada& fachada);

// Whether `exe` is the uninstaller's temporary copy: named "Desinstalar.exe" (any ASCII
// letter case) in a folder whose parent is the (canonical) temporary folder.
bool eh_copia_do_desinstalador(const std::filesystem::path& exe,
                               const std::filesystem::path& pasta_temporaria);
// For the copy only: waits, at most `limite`, for the launcher that started it (the process
// whose id names the copy's folder) to end. The uninstall stops every launcher running from
// the install folder, and must not catch its starter while that is still ending: whoever
// ran the starter would see it killed instead of its exit code.
void aguardar_quem_realocou(const std::filesystem::path& exe,
                            std::chrono::milliseconds limite = kEsperaDeQuemRealocou);
// For the copy only: removes it and its folder once this process has ended. Best effort.
void agendar_remocao_do_desinstalador(const std::filesystem::path& exe);
// The uninstaller started from the install folder: copies itself into a folder of the
// user's temporary folder and starts the copy with the same arguments. False when the
// folder, the copy or the start failed.
bool realocar_desinstalador(const std::filesystem::path& exe,
                            const linha_de_comando::Argumentos& argumentos);

}  // namespace lirno::programa
