// Fuzzes the safe zip extraction with arbitrary archives: whatever the bytes, nothing
// may appear outside the destination folder, nothing but plain files and folders inside
// it, never more bytes or entries than the limits allow, and a reported digest must be
// the digest of the executable as written.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "nucleo/apps/zip_seguro.hpp"
#include "nucleo/base/utilidades.hpp"

namespace {

namespace fs = std::filesystem;

constexpr lirno::apps::LimitesZip kLimites{1u << 20, 64, 1000};

// raiz holds only "jaula", which holds only "destino": an entry that got out of the
// destination lands in one of the two, at any depth a zip name could climb to in them.
struct Jaula {
  fs::path raiz;
  fs::path jaula;
  fs::path destino;
};

const Jaula& jaula() {
  static const Jaula j = [] {
    // Memory-backed when possible: the extraction flushes every file it writes.
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string modelo = (base / "lirno-fuzz-zip-XXXXXX").string();
    if (!::mkdtemp(modelo.data())) std::abort();
    const fs::path raiz(modelo);
    fs::create_directory(raiz / "jaula");
    return Jaula{raiz, raiz / "jaula", raiz / "jaula" / "destino"};
  }();
  return j;
}

[[noreturn]] void falhar(const char* regra, const std::string& detalhe) {
  std::fprintf(stderr, "%s: %s\n", regra, detalhe.c_str());
  std::abort();
}

void so_contem(const fs::path& pasta, const char* unico) {
  for (const auto& e : fs::directory_iterator(pasta))
    if (e.path().filename() != unico) falhar("algo fora do destino", e.path().string());
}

std::string ler(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const Jaula& j = jaula();
  fs::create_directory(j.destino);
  const std::string_view zip(reinterpret_cast<const char*>(dados), tamanho);
  const auto r = lirno::apps::extrair_zip(zip, j.destino, "app.exe", kLimites);

  so_contem(j.raiz, "jaula");
  so_contem(j.jaula, "destino");
  std::uint64_t bytes = 0;
  std::uint64_t arquivos = 0;
  for (auto it = fs::recursive_directory_iterator(j.destino);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::file_status s = it->symlink_status();
    if (fs::is_symlink(s)) falhar("link criado", it->path().string());
    if (!fs::is_regular_file(s) && !fs::is_directory(s))
      falhar("nem arquivo nem pasta", it->path().string());
    if (fs::is_regular_file(s)) {
      bytes += fs::file_size(it->path());
      ++arquivos;
    }
  }
  if (bytes > kLimites.descompactado_max) falhar("bytes acima do limite", std::to_string(bytes));
  if (arquivos > kLimites.entradas_max)
    falhar("arquivos acima do limite", std::to_string(arquivos));
  if (r.ok()) {
    if (r->size() != 64) falhar("resumo malformado", *r);
    if (*r != lirno::calcular_sha256(ler(j.destino / "app.exe")))
      falhar("resumo não é o do executável", *r);
  }
  fs::remove_all(j.destino);
  return 0;
}
