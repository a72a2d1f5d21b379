// The PowerShell scripts of a Windows backend, byte for byte: stopping the launcher
// processes of one executable, stopping the other launcher processes of a folder, and
// reading an executable's Authenticode signature. Their input travels in the variables
// named beside them, never inside the script text.
#pragma once

#include <string_view>

namespace lirno::plataforma::script {

inline constexpr std::string_view kVariavelAlvo = "LIRNO_ALVO";
inline constexpr std::string_view kVariavelPasta = "LIRNO_PASTA";
inline constexpr std::string_view kVariavelExceto = "LIRNO_EXCETO";

// Stops every launcher whose executable is exactly LIRNO_ALVO (any letter case).
inline constexpr std::string_view kPararNoCaminho =
    R"ps(Get-CimInstance Win32_Process -Filter "Name='lnlauncher-app.exe'" | Where-Object { $_.ExecutablePath -ieq $env:LIRNO_ALVO } | ForEach-Object { Stop-Process -Id $_.ProcessId -Force })ps";

// Stops every launcher started from LIRNO_PASTA whose file name begins with the
// executable's name, except the process LIRNO_EXCETO; the folder is wildcard-escaped.
inline constexpr std::string_view kPararOutras =
    R"ps($p = [WildcardPattern]::Escape($env:LIRNO_PASTA) + '\lnlauncher-app.exe*'; Get-CimInstance Win32_Process -Filter "Name LIKE 'lnlauncher-app.exe%'" | Where-Object { $_.ExecutablePath -like $p -and $_.ProcessId -ne [int]$env:LIRNO_EXCETO } | ForEach-Object { Stop-Process -Id $_.ProcessId -Force -ErrorAction SilentlyContinue })ps";

// Prints STATUS, EDITOR, EMISSOR, IMPRESSAO and CARIMBO lines for LIRNO_ALVO.
inline constexpr std::string_view kAssinatura =
    R"ps($s = Get-AuthenticodeSignature -LiteralPath $env:LIRNO_ALVO; "STATUS=$($s.Status)"; "EDITOR=$($s.SignerCertificate.Subject)"; "EMISSOR=$($s.SignerCertificate.Issuer)"; "IMPRESSAO=$($s.SignerCertificate.Thumbprint)"; "CARIMBO=$([bool]$s.TimeStamperCertificate)")ps";

}  // namespace lirno::plataforma::script
