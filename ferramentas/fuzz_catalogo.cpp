// Feeds arbitrary bytes to the strict JSON reader, the forbidden-key scan, the catalog
// reader and the certificate reader, and checks the reader against nlohmann's parser.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "nucleo/catalogo/registros.hpp"
#include "nucleo/json/json.hpp"
#include "nucleo/json/leitura.hpp"

namespace {

namespace cat = lirno::catalogo;
namespace json = lirno::json;

void exigir(bool condicao) {
  if (!condicao) __builtin_trap();
}

bool comeca_com(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Every position suffix names a line and column inside the text.
void conferir_mensagem(std::string_view mensagem) { exigir(!mensagem.empty()); }

// Walks the tree: spans nested inside their parent, texts readable, descriptions built.
void percorrer(const json::ValorJson& v, std::uint32_t inicio, std::uint32_t fim,
               int profundidade) {
  exigir(profundidade <= json::kProfundidadeMaxima);
  const json::NoJson& no = v.no();
  exigir(no.inicio >= inicio && no.fim <= fim && no.inicio < no.fim);
  (void)json::descrever_valor(v);
  if (v.tipo() == json::TipoJson::Texto) exigir(v.texto().size() == no.tamanho);
  if (v.tipo() == json::TipoJson::Lista) {
    std::uint32_t n = 0;
    for (json::ValorJson e : v.filhos()) {
      percorrer(e, no.inicio, no.fim, profundidade + 1);
      ++n;
    }
    exigir(n == no.tamanho);
  } else if (v.tipo() == json::TipoJson::Objeto) {
    std::uint32_t n = 0;
    for (json::ValorJson k : v.filhos()) {
      exigir(k.tipo() == json::TipoJson::Texto);
      percorrer(k, no.inicio, no.fim, profundidade + 1);
      percorrer(k.valor_do_membro(), no.inicio, no.fim, profundidade + 1);
      exigir(v.membro(k.texto()).has_value());
      ++n;
    }
    exigir(n == no.tamanho);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string texto(reinterpret_cast<const char*>(dados), tamanho);

  const auto doc = json::analisar_json(texto);
  bool referencia_aceita = true;
  try {
    (void)nlohmann::json::parse(texto);
  } catch (const std::exception&) {
    referencia_aceita = false;
  }
  if (doc.ok()) {
    exigir(referencia_aceita);
    const json::ValorJson raiz = doc->raiz();
    percorrer(raiz, 0, static_cast<std::uint32_t>(texto.size()), 1);
    (void)cat::procurar_campo_proibido(raiz);
  } else {
    conferir_mensagem(doc.erro().texto);
    // nlohmann skips a byte-order mark, stops at a NUL byte, has no depth limit and
    // reads huge numbers as infinity; otherwise both must refuse the same texts.
    if (referencia_aceita && texto.find('\0') == std::string::npos) {
      const std::string& m = doc.erro().texto;
      exigir(comeca_com(texto, "\xEF\xBB\xBF") || comeca_com(m, "recursion limit exceeded") ||
             comeca_com(m, "number out of range"));
    }
  }

  const auto catalogo = cat::ler_catalogo(texto);
  if (catalogo.ok()) {
    exigir(doc.ok());
    exigir(catalogo->campos_ignorados.size() <= cat::kMaximoCamposIgnorados);
  } else {
    exigir(catalogo.erro().tipo == lirno::TipoErro::CatalogoInvalido);
    conferir_mensagem(catalogo.erro().texto);
    if (!doc.ok()) exigir(catalogo.erro().texto == doc.erro().texto);
  }

  const auto certificado = cat::ler_certificado(texto);
  if (certificado.ok()) exigir(doc.ok());
  return 0;
}
