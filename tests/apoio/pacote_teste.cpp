// Building and serving signed test packages.
#include "tests/apoio/pacote_teste.hpp"

#include "nucleo/base/utilidades.hpp"
#include "tests/apoio/zip_cru.hpp"

namespace lirno::teste {

// Deflates the files in the order given and adds up their uncompressed sizes. The executable's
// digest comes from the entry whose name equals `executavel`. If no entry matches,
// sha256_executavel is left empty.
PacoteTeste pacote_assinado(const std::string& id, const std::string& versao,
                            const std::vector<ArquivoDoPacote>& arquivos,
                            const std::string& executavel, const OpcoesPacote& opcoes) {
  std::vector<EntradaCrua> entradas;
  std::uint64_t descompactado = 0;
  std::string resumo_executavel;
  for (const ArquivoDoPacote& a : arquivos) {
    entradas.push_back(arquivo_comprimido(a.nome, a.conteudo));
    descompactado += a.conteudo.size();
    if (a.nome == executavel) resumo_executavel = calcular_sha256(a.conteudo);
  }
  PacoteTeste p;
  // The record's sha256, tamanho and signature are all computed over these finished archive bytes,
  // so the zip has to be built before the record is.
  p.zip = montar_zip(entradas);
  // The same path goes into the record's url and is the target servir_pacote registers, e.g. id
  // "x" and versao "1.0" give "/pacotes/x-1.0.zip".
  p.caminho_url = "/pacotes/" + id + "-" + versao + ".zip";
  const ChaveTeste& chave = opcoes.chave ? *opcoes.chave : chave_do_app();
  const std::string comentario =
      opcoes.comentario ? *opcoes.comentario : "lirno id=" + id + " versao=" + versao;
  p.registro = Json{{"url", std::string("https://") + kHost + p.caminho_url},
                    {"sha256", calcular_sha256(p.zip)},
                    {"tamanho", p.zip.size()},
                    {"tamanho_descompactado", descompactado + 1},
                    {"sha256_executavel", resumo_executavel},
                    {"assinatura", assinar(chave, p.zip, comentario)}};
  return p;
}

void servir_pacote(ServidorTls& servidor, const PacoteTeste& pacote) {
  Resposta r;
  // Only the body is set, so the answer keeps Resposta's default status and framing.
  r.corpo = pacote.zip;
  servidor.responder(pacote.caminho_url, r);
}

}  // namespace lirno::teste
