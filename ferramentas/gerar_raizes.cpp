// Build step: turns root certificate bundles (PEM) into a C++ source holding their text and
// an index by subject-name hash, so the program parses only the roots a chain asks for.
//   gerar_raizes SAIDA.cpp PACOTE.pem [EXTRA.pem]
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

struct Entrada {
  std::uint32_t hash;
  std::uint32_t inicio;
  std::uint32_t tamanho;
};

bool ler(const std::string& caminho, std::string& conteudo) {
  std::ifstream arquivo(caminho, std::ios::binary);
  if (!arquivo) return false;
  conteudo.assign(std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>());
  return !arquivo.bad();
}

// The hash OpenSSL computes for a name it looks up (over the name's canonical form, so
// names that differ only in string types or case meet).
bool hash_do_certificado(std::string_view pem, std::uint32_t& hash) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return false;
  X509* certificado = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (certificado == nullptr) return false;
  int ok = 0;
  const unsigned long h =
      X509_NAME_hash_ex(X509_get_subject_name(certificado), nullptr, nullptr, &ok);
  X509_free(certificado);
  hash = static_cast<std::uint32_t>(h);
  return ok == 1;
}

// One C string literal per line of the text, escaped so that any byte survives.
void escrever_texto(std::ostream& saida, std::string_view texto) {
  saida << "const char texto[] =\n";
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    fim = fim == std::string_view::npos ? texto.size() : fim + 1;
    saida << "    \"";
    for (const char c : texto.substr(inicio, fim - inicio)) {
      const auto b = static_cast<unsigned char>(c);
      if (c == '\n') {
        saida << "\\n";
      } else if (c == '"' || c == '\\' || c == '?') {
        saida << '\\' << c;
      } else if (b >= 0x20 && b < 0x7f) {
        saida << c;
      } else {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", b);
        saida << octal;
      }
    }
    saida << "\"\n";
    inicio = fim;
  }
  saida << "    \"\";\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "uso: gerar_raizes SAIDA.cpp PACOTE.pem [EXTRA.pem]\n";
    return 2;
  }
  const std::string saida = argv[1];
  // Each file followed by a line feed, so a file without a final one still ends its block.
  std::string texto;
  for (int i = 2; i < argc; ++i) {
    std::string conteudo;
    if (!ler(argv[i], conteudo)) {
      std::cerr << "gerar_raizes: não foi possível ler " << argv[i] << "\n";
      return 1;
    }
    texto += conteudo + "\n";
  }
  if (texto.size() > std::numeric_limits<std::uint32_t>::max()) {
    std::cerr << "gerar_raizes: pacote grande demais\n";
    return 1;
  }

  constexpr std::string_view kInicio = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kFim = "-----END CERTIFICATE-----";
  std::vector<Entrada> indice;
  for (std::size_t inicio = texto.find(kInicio); inicio != std::string::npos;
       inicio = texto.find(kInicio, inicio + kInicio.size())) {
    std::size_t fim = texto.find(kFim, inicio);
    if (fim == std::string::npos) break;
    fim += kFim.size();
    const std::string_view bloco = std::string_view(texto).substr(inicio, fim - inicio);
    std::uint32_t hash = 0;
    if (!hash_do_certificado(bloco, hash)) {
      // As the agent always did: a block OpenSSL cannot read is no root.
      std::cerr << "gerar_raizes: aviso: certificado ilegível na posição " << inicio << "\n";
      ERR_clear_error();
      continue;
    }
    indice.push_back(
        {hash, static_cast<std::uint32_t>(inicio), static_cast<std::uint32_t>(bloco.size())});
  }
  if (indice.empty()) {
    std::cerr << "gerar_raizes: nenhum certificado em";
    for (int i = 2; i < argc; ++i) std::cerr << ' ' << argv[i];
    std::cerr << "\n";
    return 1;
  }
  std::sort(indice.begin(), indice.end(), [](const Entrada& a, const Entrada& b) {
    return std::tie(a.hash, a.inicio) < std::tie(b.hash, b.inicio);
  });

  std::ostringstream fonte;
  fonte << "// Generated at build time from the root certificate bundle. Do not edit.\n"
           "#include \"nucleo/rede/raizes_embutidas.hpp\"\n\n"
           "namespace lirno::rede {\nnamespace {\n";
  escrever_texto(fonte, texto);
  fonte << "const RaizEmbutida indice[] = {\n";
  for (const Entrada& e : indice) {
    fonte << "    {0x" << std::hex << e.hash << std::dec << "u, " << e.inicio << "u, " << e.tamanho
          << "u},\n";
  }
  fonte << "};\n}  // namespace\n\n"
           "std::string_view raizes_embutidas() { return {texto, sizeof(texto) - 1}; }\n\n"
           "std::span<const RaizEmbutida> indice_das_raizes() { return indice; }\n\n"
           "}  // namespace lirno::rede\n";

  // Written whole under another name first, so an interrupted build leaves no half source.
  const std::string temporario = saida + ".tmp";
  {
    std::ofstream arquivo(temporario, std::ios::binary | std::ios::trunc);
    arquivo << fonte.str();
    if (!arquivo.flush()) {
      std::cerr << "gerar_raizes: não foi possível escrever " << temporario << "\n";
      return 1;
    }
  }
  std::error_code erro;
  std::filesystem::rename(temporario, saida, erro);
  if (erro) {
    std::cerr << "gerar_raizes: " << erro.message() << "\n";
    return 1;
  }
  return 0;
}
