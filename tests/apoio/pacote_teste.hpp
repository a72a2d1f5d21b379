// Test packages: a zip of chosen files signed by the test app key with the trusted comment
// a catalog version expects, and the catalog's package record that describes it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/apoio/catalogo_teste.hpp"
#include "tests/apoio/servidor_tls.hpp"

namespace lirno::teste {

struct ArquivoDoPacote {
  std::string nome;  // "/"-separated path inside the package
  std::string conteudo;
};

struct PacoteTeste {
  std::string zip;  // the archive as served
  Json registro;    // url, sha256, tamanho, tamanho_descompactado, sha256_executavel, assinatura
  std::string caminho_url;  // the request target the server answers
};

struct OpcoesPacote {
  // The trusted comment; by default "lirno id=<id> versao=<versao>".
  std::optional<std::string> comentario;
  const ChaveTeste* chave = nullptr;  // by default chave_do_app()
};

// Deflate entries in the given order; `executavel` must name one of them.
PacoteTeste pacote_assinado(const std::string& id, const std::string& versao,
                            const std::vector<ArquivoDoPacote>& arquivos,
                            const std::string& executavel, const OpcoesPacote& opcoes = {});

// Answers the package's address on the server.
void servir_pacote(ServidorTls& servidor, const PacoteTeste& pacote);

}  // namespace lirno::teste
