// What the package benchmarks share: the generated package of about 200 MB, running other
// programs and timing them, peak memory, medians, and a clean destination per run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lirno::bench {

// The package's executable, inside it.
inline constexpr const char* kExecutavelGerado = "bin/app.exe";

struct PacoteGerado {
  std::uint64_t arquivos = 0;
  std::uint64_t descompactado = 0;
  std::string resumo_executavel;  // SHA-256 of the executable, lower-case hex
};

// Writes a package as a packager would (libzip, Deflate or stored): a 3 MB executable,
// `grandes` random files of 12 MB, two 10 MB texts, and files of 1 KB to 300 KB in nested
// folders until it holds `arquivos` files in all. The same seed every time: every run unpacks
// the same bytes.
PacoteGerado gerar_pacote(const std::filesystem::path& caminho, int grandes = 4,
                          int arquivos = 2000);

// A whole file, read into a buffer of its exact size.
std::string ler_inteiro(const std::filesystem::path& caminho);

// Runs a program (searched in $PATH when the name has no "/") and waits; its standard output
// comes back when asked for. Ends this process when the program cannot run or fails.
double rodar(const std::vector<std::string>& argumentos, std::string* saida = nullptr);

// This process's own peak resident memory, in KiB (VmHWM): not getrusage, whose ru_maxrss
// carries the spawning parent's peak across posix_spawn's shared-memory exec.
long pico_kib();

// 0 for no values, so that a summary of a run that measured nothing still prints.
double mediana(std::vector<double> valores);

// The median of per-round ratios with the least, the greatest and the count, as every
// benchmark prints them: "0.82 (mín 0.75, máx 0.91, 7 rodadas)". `nota` goes inside the
// parentheses after the count.
std::string resumo_razoes(const std::vector<double>& v, int casas = 2,
                          const std::string& nota = "");

// An empty destination folder, with no dirty data of earlier runs left to write back.
void preparar(const std::filesystem::path& destino);

}  // namespace lirno::bench
