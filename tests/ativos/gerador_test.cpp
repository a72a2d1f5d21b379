// Tests: the asset-table builder (index, script hashes, inline scripts, folder walk) and the
// run-time lookup over a table it built.
#include "ferramentas/gerador_ativos.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "src/ativos/tabela.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::ferramentas {
namespace {

namespace fs = std::filesystem;
using ativos::candidato;
using ativos::IndicePerfeito;

// Views the builder's displacements and slots as the run-time index type, so candidato can be
// checked against what construir_indice built.
IndicePerfeito como_indice(const IndiceConstruido& i) { return {i.deslocamentos, i.slots}; }

TEST(Indice, CadaChaveTemSeuSlot) {
  // Sizes from 0 to 600; multiplying by 7919 keeps every key distinct.
  for (const std::size_t n : {0u, 1u, 2u, 3u, 39u, 600u}) {
    std::vector<std::string> chaves;
    for (std::size_t k = 0; k < n; ++k)
      chaves.push_back("/pasta/" + std::to_string(k * 7919) + ".js");
    const IndiceConstruido construido = construir_indice(chaves);
    const IndicePerfeito indice = como_indice(construido);
    std::set<std::int32_t> vistos;
    for (std::size_t k = 0; k < n; ++k) {
      // The candidate slot of each key is that key's own position in the input order.
      EXPECT_EQ(candidato(indice, chaves[k]), static_cast<std::int32_t>(k))
          << n << " " << chaves[k];
      vistos.insert(candidato(indice, chaves[k]));
    }
    // Distinct positions show no two keys share a slot; the slot array may be longer than the key
    // count.
    EXPECT_EQ(vistos.size(), n);
    EXPECT_GE(construido.slots.size(), n);
  }
}

TEST(HashDeScript, TextoNormalizadoEmLf) {
  // The SHA-256 of the empty text, as every implementation writes it.
  EXPECT_EQ(hash_de_script(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(hash_de_script("a\r\nb\r\n"), hash_de_script("a\nb\n"));
  // Only CR LF pairs become LF: a lone CR stays.
  EXPECT_NE(hash_de_script("a\rb"), hash_de_script("a\nb"));
  // The first CR of CR CR LF stays, so the text differs from a LF.
  EXPECT_NE(hash_de_script("a\r\r\nb"), hash_de_script("a\nb"));
}

// Only an attribute named exactly src, in any tag case and with spaces around =, excludes a
// script. An unterminated script runs to the end, and an empty one yields one empty string.
TEST(ScriptsEmbutidos, SoOsSemSrc) {
  const std::pair<std::string_view, std::vector<std::string>> casos[] = {
      {"<script src=\"app.js\"></script>", {}},
      {"<script>a()</script>", {"a()"}},
      {"<SCRIPT type=\"module\">b</SCRIPT>", {"b"}},
      {"<script data-src=\"x\">c</script>", {"c"}},
      {"<script\nsrc = 'x.js'></script><script>d</script>", {"d"}},
      {"<scripts>nao</scripts>", {}},
      {"<p>sem scripts</p>", {}},
      {"<script>sem fim", {"sem fim"}},
      {"<script></script>", {""}},
  };
  for (const auto& [html, esperado] : casos) EXPECT_EQ(scripts_embutidos(html), esperado) << html;
}

TEST(LerPasta, ChavesComBarraEmOrdem) {
  teste::PastaTemporaria pasta;
  teste::gravar(pasta / "b.txt", "B");
  fs::create_directories(pasta / "a" / "c");
  teste::gravar(pasta / "a" / "c" / "d.js", "D");
  teste::gravar(pasta / "Z.css", "Z");
  auto r = ler_pasta(pasta.caminho());
  ASSERT_TRUE(r.ok()) << r.erro();
  std::vector<std::string> chaves;
  for (const auto& a : *r) chaves.push_back(a.chave);
  EXPECT_EQ(chaves, (std::vector<std::string>{"/Z.css", "/a/c/d.js", "/b.txt"}));
  EXPECT_EQ((*r)[1].conteudo, "D");
}

TEST(LerPasta, RecusaLinkEPastaAusente) {
  teste::PastaTemporaria pasta;
  teste::gravar(pasta / "alvo.txt", "x");
  fs::create_symlink(pasta / "alvo.txt", pasta / "link.txt");
  auto r = ler_pasta(pasta.caminho());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.erro().find("a link in the frontend folder"), std::string::npos) << r.erro();
  // A missing folder also fails.
  EXPECT_FALSE(ler_pasta(pasta / "nao-existe").ok());
}

// A table built by the builder, laid out in memory the way the generated source lays it out.
struct TabelaEmMemoria {
  // Declared before disposicao because members are initialized in declaration order and dispor
  // reads gerada.
  TabelaGerada gerada;
  Disposicao disposicao;
  // registros, globais, proprios and paginas hold views into this object's members, so a table
  // from tabela() is valid only while this object lives.
  std::vector<ativos::Registro> registros;
  std::vector<std::string_view> globais;
  std::vector<std::vector<std::string_view>> proprios;
  std::vector<ativos::RegistroPagina> paginas;
  ativos::DadosTabela dados;

  explicit TabelaEmMemoria(TabelaGerada g) : gerada(std::move(g)), disposicao(dispor(gerada)) {
    for (const Posicao& p : disposicao.posicoes)
      registros.push_back({p.inicio_chave, p.tamanho_chave, p.inicio_dados, p.tamanho_dados});
    for (const auto& h : gerada.hashes_globais) globais.push_back(h);
    // proprios is filled completely before paginas takes views of its elements, since growing it
    // later would move them.
    for (const auto& p : gerada.paginas) proprios.emplace_back(p.hashes.begin(), p.hashes.end());
    for (std::size_t i = 0; i < gerada.paginas.size(); ++i)
      paginas.push_back({gerada.paginas[i].chave, proprios[i]});
    // Assembled in the order the run-time table reads its parts: data block, records, file index,
    // global hashes, pages and page index.
    dados = {disposicao.bloco, registros, como_indice(gerada.indice),
             globais,          paginas,   como_indice(gerada.indice_paginas)};
  }
  ativos::TabelaAtivos tabela() const { return ativos::TabelaAtivos(dados); }
};

std::string texto_de(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// A page with one external and one inline script, a CR LF script, a page without scripts, an empty
// file, a large compressible text and binary bytes including NUL.
std::vector<ArquivoFonte> arquivos_exemplo() {
  std::string grande;
  for (int i = 0; i < 5000; ++i) grande += "linha " + std::to_string(i) + "\n";
  return {
      {"/pagina.html", "<!doctype html><script src=\"a.js\"></script><script>x=1</script>"},
      {"/a.js", "let a = 1;\r\n"},
      {"/b.js", "let b = 2;\n"},
      {"/outra.html", "<p>sem scripts</p>"},
      {"/vazio.txt", ""},
      {"/grande.txt", grande},
      {"/fontes/f.woff2", std::string("\0\1\2\377", 4)},
  };
}

TEST(Tabela, IdaEVoltaDeCadaArquivo) {
  const auto fontes = arquivos_exemplo();
  // /b.js and /a.js are passed as the global scripts, in this order.
  auto g = montar_tabela(fontes, {"/b.js", "/a.js"});
  ASSERT_TRUE(g.ok()) << g.erro();
  const TabelaEmMemoria m(std::move(*g));
  const auto t = m.tabela();
  ASSERT_EQ(t.tamanho(), fontes.size());
  for (const auto& f : fontes) {
    const auto bytes = t.obter(f.chave);
    ASSERT_TRUE(bytes.has_value()) << f.chave;
    EXPECT_EQ(texto_de(*bytes), f.conteudo) << f.chave;
  }
  // Table order is key order, and iterating gives the stored streams, not the files.
  const auto todos = t.iterar();
  ASSERT_EQ(todos.size(), fontes.size());
  // Strictly increasing keys: sorted and without repeats.
  for (std::size_t i = 1; i < todos.size(); ++i) EXPECT_LT(todos[i - 1].chave, todos[i].chave);
  const auto grande = std::find_if(todos.begin(), todos.end(), [](const ativos::Arquivo& a) {
    return a.chave == "/grande.txt";
  });
  ASSERT_NE(grande, todos.end());
  // The repetitive text is stored compressed at under a quarter of its size.
  EXPECT_LT(grande->armazenado.size(), fontes[5].conteudo.size() / 4);
}

TEST(Tabela, CadaObterDescomprimeDeNovo) {
  auto g = montar_tabela(arquivos_exemplo(), {});
  ASSERT_TRUE(g.ok());
  const TabelaEmMemoria m(std::move(*g));
  const auto t = m.tabela();
  auto um = t.obter("/grande.txt");
  auto outro = t.obter("/grande.txt");
  ASSERT_TRUE(um && outro);
  EXPECT_EQ(*um, *outro);
  // Equal bytes in different buffers: each obter decompresses into a new vector and keeps no
  // cache.
  EXPECT_NE(um->data(), outro->data());
}

TEST(Tabela, ChaveExataSemNormalizacao) {
  auto g = montar_tabela(arquivos_exemplo(), {});
  ASSERT_TRUE(g.ok());
  const TabelaEmMemoria m(std::move(*g));
  const auto t = m.tabela();
  for (const std::string_view chave :
       {"a.js", "/A.JS", "/a.js ", "//a.js", "/./a.js", "/fontes/../a.js", "", "/", "/a.j"})
    EXPECT_FALSE(t.obter(chave).has_value()) << chave;
}

// candidato only picks a slot, so obter must still compare the stored key text. Up to 20000 probes
// look for five keys that land on an occupied slot.
TEST(Tabela, ChaveDoMesmoSlotComOutroTextoNaoAcha) {
  auto g = montar_tabela(arquivos_exemplo(), {});
  ASSERT_TRUE(g.ok());
  const TabelaEmMemoria m(std::move(*g));
  const auto t = m.tabela();
  // Look for keys that land on the slot of a stored key; each must still be "not found".
  int achados = 0;
  for (int k = 0; k < 20000 && achados < 5; ++k) {
    const std::string chave = "/a.js" + std::to_string(k);
    // A negative candidate means the key maps to no slot, and the probe is skipped.
    if (candidato(m.dados.indice, chave) < 0) continue;
    ++achados;
    EXPECT_FALSE(t.obter(chave).has_value()) << chave;
  }
  EXPECT_EQ(achados, 5);
}

TEST(Tabela, HashesDasPaginas) {
  const auto fontes = arquivos_exemplo();
  auto g = montar_tabela(fontes, {"/b.js", "/a.js"});
  ASSERT_TRUE(g.ok());
  const TabelaEmMemoria m(std::move(*g));
  const auto t = m.tabela();
  const std::string ha = hash_de_script("let a = 1;\n");
  const std::string hb = hash_de_script("let b = 2;\n");
  const std::string hx = hash_de_script("x=1");
  using V = std::vector<std::string_view>;
  // Globals come first in the order given to montar_tabela, then the page's inline scripts. The CR
  // LF in /a.js is hashed as LF.
  EXPECT_EQ(t.hashes_de_scripts("/pagina.html"), (V{hb, ha, hx}));
  // Any other key, page or not, gets only the globals.
  EXPECT_EQ(t.hashes_de_scripts("/outra.html"), (V{hb, ha}));
  EXPECT_EQ(t.hashes_de_scripts("/a.js"), (V{hb, ha}));
  EXPECT_EQ(t.hashes_de_scripts("/nao-existe.html"), (V{hb, ha}));
  // Both HTML files are pages, even the one without scripts; a script key, a missing key and the
  // empty key are not.
  for (const auto& [chave, pagina] : {std::pair{"/pagina.html", true},
                                      {"/outra.html", true},
                                      {"/a.js", false},
                                      {"/nao-existe.html", false},
                                      {"", false}})
    EXPECT_EQ(t.tem_pagina(chave), pagina) << chave;
}

TEST(Tabela, FalhasDeMontagem) {
  auto sem_script = montar_tabela(arquivos_exemplo(), {"/a.js", "/nao.js"});
  ASSERT_FALSE(sem_script.ok());
  EXPECT_EQ(sem_script.erro(), "the script /nao.js is not in the folder");
  auto repetida = montar_tabela({{"/x", "1"}, {"/x", "2"}}, {});
  ASSERT_FALSE(repetida.ok());
  EXPECT_EQ(repetida.erro(), "repeated key /x");
  // An empty input builds an empty table whose lookups miss.
  auto vazia = montar_tabela({}, {});
  ASSERT_TRUE(vazia.ok());
  const TabelaEmMemoria m(std::move(*vazia));
  EXPECT_EQ(m.tabela().tamanho(), 0u);
  EXPECT_FALSE(m.tabela().obter("/x").has_value());
}

// The stream must decode exactly: one extra byte or one missing at the end fails, as do empty and
// non-brotli input.
TEST(Descomprimir, FluxoInvalidoOuComSobra) {
  auto g = montar_tabela({{"/t", "conteudo"}}, {});
  ASSERT_TRUE(g.ok());
  const std::string fluxo = g->comprimidos[0];
  ASSERT_TRUE(ativos::descomprimir(fluxo).has_value());
  EXPECT_FALSE(ativos::descomprimir(fluxo + "x").has_value());
  EXPECT_FALSE(ativos::descomprimir(fluxo.substr(0, fluxo.size() - 1)).has_value());
  EXPECT_FALSE(ativos::descomprimir("").has_value());
  EXPECT_FALSE(ativos::descomprimir("nao e brotli").has_value());
}

}  // namespace
}  // namespace lirno::ferramentas
