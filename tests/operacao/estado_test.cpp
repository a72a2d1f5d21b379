// Tests: estado.json and preferencias.json on disk.
#include "nucleo/operacao/estado.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "plataforma/arquivos.hpp"
#include "tests/apoio/processo_filho.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::operacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;

class EstadoEmDisco : public ::testing::Test {
 protected:
  // SetUp creates the nested state folder, because the loaders and savers are handed that folder.
  // TearDown clears every injected platform failure so that one test's injections cannot reach the
  // next test.
  void SetUp() override { fs::create_directories(pasta); }
  void TearDown() override { pf::limpar_falhas(); }
  teste::PastaTemporaria tmp;
  // These paths are built from tmp, so they must stay declared after it; members are initialised
  // in declaration order.
  fs::path pasta = tmp / "Lirno" / "Estado";
  fs::path arquivo = pasta / "estado.json";
  fs::path corrompido = pasta / "estado.json.corrompido";
};

// Fixes the executable fields and a 64-character hash, so each test only picks the version and the
// set of reasons.
Instalado instalado(std::string versao, std::set<std::string> motivos) {
  Instalado i;
  i.versao = std::move(versao);
  i.sha256_executavel = std::string(64, 'a');
  i.executavel = "bin/app.exe";
  i.nome = "App";
  i.motivos = std::move(motivos);
  return i;
}

// ---- layouts ----

TEST(LayoutDoEstado, EstadoVazio) {
  // A default Estado is written with two-space indentation and a fixed key order, with an empty
  // object for instalados and no final newline.
  auto bytes = serializar_estado(Estado{});
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes,
            "{\n"
            "  \"ultimo_numero\": 0,\n"
            "  \"catalogo_sha256\": \"\",\n"
            "  \"relogio_ancora\": 0,\n"
            "  \"ultima_serie_cert\": 0,\n"
            "  \"instalados\": {},\n"
            "  \"atalhos_versao\": 0,\n"
            "  \"registros_versao\": 0\n"
            "}");
}

// Pins the exact bytes: escaping, key order, empty and non-empty lists, null versus nested
// anterior, and integers at the top of their ranges.
TEST(LayoutDoEstado, EstadoCompletoByteAByte) {
  Estado e;
  // This is the largest u64, and it must come out as the full decimal value.
  e.ultimo_numero = 18446744073709551615u;
  e.catalogo_sha256 = "0f";
  e.relogio_ancora = 1793777148;
  e.ultima_serie_cert = 3;
  e.atalhos_versao = 2;
  e.registros_versao = 4294967295u;
  // The reasons are a std::set, so the output lists "direto" before "requer:z" whatever order they
  // were given in.
  Instalado a = instalado("1.2.3", {"requer:z", "direto"});
  a.nome = "Ação \"x\"\\\x01\t\n\x1f/\b\f\r\x7f\xe2\x80\xa8\xff";
  a.anterior = AnteriorInstalada{"1.2.2", "ee"};
  a.saudavel = true;
  Instalado b = instalado("0.0.1", {});
  b.abre = false;
  b.registro_nm = true;
  b.desabilitado = true;
  // The ids are inserted in the opposite order to the output ("é", then "a.app", then "Z"). The
  // output follows the map's byte order, not the insertion order.
  e.instalados["\xc3\xa9"] = b;  // sorts after every ASCII id
  e.instalados["a.app"] = a;
  e.instalados["Z"] = b;
  const std::string sha(64, 'a');
  // b is stored under two ids, so one expected block serves both. Its six-space indent matches a
  // record nested two levels deep.
  const std::string registro_b =
      "{\n"
      "      \"versao\": \"0.0.1\",\n"
      "      \"sha256_executavel\": \"" +
      sha +
      "\",\n"
      "      \"executavel\": \"bin/app.exe\",\n"
      "      \"abre\": false,\n"
      "      \"registro_nm\": true,\n"
      "      \"nome\": \"App\",\n"
      "      \"motivos\": [],\n"
      "      \"anterior\": null,\n"
      "      \"saudavel\": false,\n"
      "      \"desabilitado\": true\n"
      "    }";
  // The final record has no trailing comma. An empty reasons set is written inline as [], and a
  // non-empty one is spread over lines.
  const std::string esperado =
      "{\n"
      "  \"ultimo_numero\": 18446744073709551615,\n"
      "  \"catalogo_sha256\": \"0f\",\n"
      "  \"relogio_ancora\": 1793777148,\n"
      "  \"ultima_serie_cert\": 3,\n"
      "  \"instalados\": {\n"
      "    \"Z\": " +
      registro_b +
      ",\n"
      "    \"a.app\": {\n"
      "      \"versao\": \"1.2.3\",\n"
      "      \"sha256_executavel\": \"" +
      sha +
      "\",\n"
      "      \"executavel\": \"bin/app.exe\",\n"
      "      \"abre\": true,\n"
      "      \"registro_nm\": false,\n"
      "      \"nome\": \"Ação "
      "\\\"x\\\"\\\\\\u0001\\t\\n\\u001f/\\b\\f\\r\x7f\xe2\x80\xa8\xef\xbf\xbd\",\n"
      "      \"motivos\": [\n"
      "        \"direto\",\n"
      "        \"requer:z\"\n"
      "      ],\n"
      "      \"anterior\": {\n"
      "        \"versao\": \"1.2.2\",\n"
      "        \"sha256_executavel\": \"ee\"\n"
      "      },\n"
      "      \"saudavel\": true,\n"
      "      \"desabilitado\": false\n"
      "    },\n"
      "    \"\xc3\xa9\": " +
      registro_b +
      "\n"
      "  },\n"
      "  \"atalhos_versao\": 2,\n"
      "  \"registros_versao\": 4294967295\n"
      "}";
  auto bytes = serializar_estado(e);
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, esperado);
}

// Parsing the serialised bytes must give back an Estado equal to the original, including the
// nested anterior and every reason.
TEST(LayoutDoEstado, IdaEVoltaPreservaTudo) {
  Estado e;
  e.ultimo_numero = 41;
  e.catalogo_sha256 = std::string(64, 'c');
  Instalado a = instalado("2.0.0", {"direto", "requer:b"});
  a.anterior = AnteriorInstalada{"1.9.0", std::string(64, 'd')};
  e.instalados["a"] = a;
  e.instalados["b"] = instalado("1.0.0", {"requer:a"});
  auto bytes = serializar_estado(e);
  ASSERT_TRUE(bytes.ok());
  auto lido = ler_estado_json(*bytes);
  ASSERT_TRUE(lido.ok()) << lido.erro().texto;
  EXPECT_EQ(*lido, e);
}

// Preferences are one compact line with no spaces and no newline. apps_automaticos always comes
// first, and the text uses the same escaping and 0xff replacement as the state.
TEST(LayoutDasPreferencias, UmaLinhaCompacta) {
  const std::pair<Preferencias, std::string> casos[] = {
      {{}, R"({"apps_automaticos":false,"launcher_avisado":""})"},
      {{true, "1.0.1"}, R"({"apps_automaticos":true,"launcher_avisado":"1.0.1"})"},
      {{false, "a\"b\\\n\xff"},
       "{\"apps_automaticos\":false,\"launcher_avisado\":\"a\\\"b\\\\\\n\xef\xbf\xbd\"}"},
  };
  for (const auto& [p, esperado] : casos) {
    auto bytes = serializar_preferencias(p);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(*bytes, esperado);
  }
}

// ---- reading rules ----

TEST(LeituraDoEstado, RegrasDoLeitor) {
  const std::string sha(64, 'a');
  const std::string inst =
      R"({"versao":"1.0.0","sha256_executavel":"s","executavel":"e","nome":"n","motivos":["direto"]})";
  struct Caso {
    std::string nome;
    std::string texto;
    bool valido;
  };
  // The reader accepts surrounding whitespace but rejects trailing data, a second value, empty
  // input and a leading BOM. It skips unknown keys even when they repeat, but refuses a known key
  // that repeats. Numbers must be non-negative integers with no decimal point, within u64 or u32
  // according to the field. Null is refused except for anterior. The root may also be an array
  // read by position, but eight elements is too many. An installed record needs versao,
  // sha256_executavel, executavel, nome and motivos, in object or list form.
  const Caso casos[] = {
      {"espacos em volta", " \t\r\n{}\r\n\t ", true},
      {"lixo depois do valor", "{} x", false},
      {"segundo valor", "{}{}", false},
      {"vazio", "", false},
      {"so espacos", "  \n", false},
      {"marca de ordem de bytes", "\xef\xbb\xbf{}", false},
      {"chave desconhecida repetida", R"({"novo":1,"novo":[1,{"a":2}],"ultimo_numero":5})", true},
      {"campo repetido", R"({"ultimo_numero":1,"ultimo_numero":2})", false},
      {"negativo", R"({"ultimo_numero":-1})", false},
      {"fracionario", R"({"ultimo_numero":1.5})", false},
      {"inteiro escrito como real", R"({"ultimo_numero":1.0})", false},
      {"maior u64", R"({"ultimo_numero":18446744073709551615})", true},
      {"acima do u64", R"({"ultimo_numero":18446744073709551616})", false},
      {"maior u32", R"({"atalhos_versao":4294967295})", true},
      {"acima do u32", R"({"atalhos_versao":4294967296})", false},
      {"tipo errado", R"({"ultimo_numero":"5"})", false},
      {"nulo em campo comum", R"({"catalogo_sha256":null})", false},
      {"nulo em instalados", R"({"instalados":null})", false},
      {"raiz nao objeto", "5", false},
      {"registro como lista", R"([7,"ab"])", true},
      {"lista longa demais", R"([7,"ab",1,2,{},0,0,0])", false},
      {"instalado completo", R"({"instalados":{"a":)" + inst + "}}", true},
      {"instalado sem motivos",
       R"({"instalados":{"a":{"versao":"1.0.0","sha256_executavel":"s","executavel":"e","nome":"n"}}})",
       false},
      {"instalado sem nome",
       R"({"instalados":{"a":{"versao":"1.0.0","sha256_executavel":"s","executavel":"e","motivos":[]}}})",
       false},
      {"anterior nulo",
       R"({"instalados":{"a":{"versao":"1.0.0","sha256_executavel":"s","executavel":"e","nome":"n","motivos":[],"anterior":null}}})",
       true},
      {"anterior incompleto",
       R"({"instalados":{"a":{"versao":"1.0.0","sha256_executavel":"s","executavel":"e","nome":"n","motivos":[],"anterior":{"versao":"1"}}}})",
       false},
      {"abre nulo",
       R"({"instalados":{"a":{"versao":"1.0.0","sha256_executavel":"s","executavel":"e","nome":"n","motivos":[],"abre":null}}})",
       false},
      {"instalado como lista",
       R"({"instalados":{"a":["1.0.0","s","e",true,false,"n",["direto"]]}})", true},
      {"instalado como lista sem motivos",
       R"({"instalados":{"a":["1.0.0","s","e",true,false,"n"]}})", false},
      {"motivo nao texto",
       R"({"instalados":{"a":{"versao":"1.0.0","sha256_executavel":"s","executavel":"e","nome":"n","motivos":[1]}}})",
       false},
  };
  // Only success or failure is compared; the case name labels a failed expectation.
  for (const Caso& c : casos) {
    EXPECT_EQ(ler_estado_json(c.texto).ok(), c.valido) << c.nome;
  }
}

TEST(LeituraDoEstado, ValoresLidos) {
  // The keys are deliberately out of order, there is an unknown nested field, and id "b" appears
  // twice inside instalados. A repeated record id is accepted even though a repeated top-level
  // field is not.
  auto e = ler_estado_json(R"({
    "registros_versao": 2, "novo": {"x": 1},
    "instalados": {
      "b": {"versao":"1.0.0","sha256_executavel":"s","executavel":"e","nome":"primeiro","motivos":[]},
      "a": {"motivos":["requer:x","direto","requer:x"],"nome":"n","executavel":"e","sha256_executavel":"s","versao":"2.0.0"},
      "b": {"versao":"1.0.1","sha256_executavel":"s","executavel":"e","nome":"segundo","motivos":["direto"]}
    },
    "ultimo_numero": 12
  })");
  ASSERT_TRUE(e.ok()) << e.erro().texto;
  EXPECT_EQ(e->ultimo_numero, 12u);
  EXPECT_EQ(e->registros_versao, 2u);
  EXPECT_EQ(e->catalogo_sha256, "");
  ASSERT_EQ(e->instalados.size(), 2u);
  EXPECT_EQ(e->instalados.at("b").nome, "segundo");  // the later record wins
  const Instalado& a = e->instalados.at("a");
  // Duplicate reasons collapse into the set.
  EXPECT_EQ(a.motivos, (std::set<std::string>{"direto", "requer:x"}));
  // Omitted optional fields take their defaults: abre is true, and registro_nm, saudavel,
  // desabilitado and anterior are false or empty.
  EXPECT_TRUE(a.abre);
  EXPECT_FALSE(a.registro_nm);
  EXPECT_FALSE(a.anterior.has_value());
  EXPECT_FALSE(a.saudavel);
  EXPECT_FALSE(a.desabilitado);

  // In list form, position 0 is ultimo_numero and position 1 is catalogo_sha256; later fields keep
  // their defaults.
  auto lista = ler_estado_json(R"([7,"ab"])");
  ASSERT_TRUE(lista.ok());
  EXPECT_EQ(lista->ultimo_numero, 7u);
  EXPECT_EQ(lista->catalogo_sha256, "ab");
  EXPECT_EQ(lista->relogio_ancora, 0u);
}

// ---- the state file ----

TEST_F(EstadoEmDisco, SemArquivoEstadoVazioSemCopia) {
  bool recuperado = false;
  // A missing file is not a recovery: the state is empty, no flag is set and no copy is made.
  auto e = carregar_estado(pasta, recuperado);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(*e, Estado{});
  EXPECT_FALSE(recuperado);
  EXPECT_FALSE(fs::exists(corrompido));
}

TEST_F(EstadoEmDisco, ArquivoIlegivelVaiParaCorrompido) {
  const std::pair<std::string, std::string> casos[] = {
      {"zero bytes", ""},
      {"marca de ordem de bytes", "\xef\xbb\xbf{\"ultimo_numero\":1}"},
      {"fora do intervalo", "{\"atalhos_versao\":4294967296}"},
      {"truncado", "{\"ultimo_numero\":1,"},
      {"instalado sem motivos",
       R"({"instalados":{"a":{"versao":"1.0.0","sha256_executavel":"s","executavel":"e","nome":"n"}}})"},
  };
  for (const auto& [nome, bytes] : casos) {
    // Seeding an old copy first proves that the recovery overwrites .corrompido with the current
    // bad bytes rather than keeping an earlier copy.
    teste::gravar(corrompido, "copia antiga");
    teste::gravar(arquivo, bytes);
    bool recuperado = false;
    // Content that cannot be parsed gives an empty state and an ok result, with recuperado set.
    // The bad bytes are copied aside and also left in estado.json.
    auto e = carregar_estado(pasta, recuperado);
    ASSERT_TRUE(e.ok()) << nome;
    EXPECT_EQ(*e, Estado{}) << nome;
    EXPECT_TRUE(recuperado) << nome;
    EXPECT_EQ(teste::ler(corrompido), bytes) << nome;
    EXPECT_EQ(teste::ler(arquivo), bytes) << nome;  // left for the next save to replace

    // Every load repeats the recovery until a save replaces the file.
    bool de_novo = false;
    ASSERT_TRUE(carregar_estado(pasta, de_novo).ok());
    EXPECT_TRUE(de_novo) << nome;

    // Only a successful save ends the repeated recovery; the next load reads the saved state
    // cleanly.
    Estado salvo;
    salvo.ultimo_numero = 3;
    ASSERT_TRUE(salvar_estado(pasta, salvo).ok());
    bool depois = false;
    auto relido = carregar_estado(pasta, depois);
    ASSERT_TRUE(relido.ok());
    EXPECT_EQ(*relido, salvo) << nome;
    EXPECT_FALSE(depois) << nome;
  }
}

TEST_F(EstadoEmDisco, ArquivoQueNaoSePodeLerEErroENaoEApagado) {
  Estado salvo;
  salvo.ultimo_numero = 99;
  salvo.instalados["a"] = instalado("1.0.0", {"direto"});
  ASSERT_TRUE(salvar_estado(pasta, salvo).ok());
  const std::string antes = teste::ler(arquivo);
  // A failure to read is reported as a Sistema error carrying "(os error N)". It is not treated as
  // corrupt content, so the good file is neither copied aside nor replaced.
  for (std::uint32_t codigo : {5u, 32u, 87u}) {
    pf::injetar_falha(pf::OpArquivo::Ler, codigo, 1, "estado.json");
    bool recuperado = false;
    auto e = carregar_estado(pasta, recuperado);
    ASSERT_FALSE(e.ok()) << codigo;
    EXPECT_EQ(e.erro().tipo, TipoErro::Sistema);
    EXPECT_NE(e.erro().texto.find("(os error " + std::to_string(codigo) + ")"), std::string::npos);
    EXPECT_FALSE(recuperado);
    EXPECT_FALSE(fs::exists(corrompido));
    EXPECT_EQ(teste::ler(arquivo), antes);
  }
  // With no new injection, the next load reads the earlier save intact.
  bool recuperado = false;
  auto e = carregar_estado(pasta, recuperado);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(*e, salvo);
}

// Not a regular file, or larger than any real state: an error of the operation at once,
// never a wait, an exception or a recovery that would save an empty state over it.
TEST_F(EstadoEmDisco, ArquivoQueNaoEComumOuEGrandeDemaisEErro) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    std::string_view codigo;
  };
  const Caso casos[] = {
      {"fila", [&] { ASSERT_EQ(::mkfifo(arquivo.c_str(), 0600), 0); }, "(os error 1920)"},
      {"link para /dev/zero", [&] { fs::create_symlink("/dev/zero", arquivo); }, "(os error 1920)"},
      {"grande demais", [&] { teste::gravar(arquivo, "{}" + std::string(kTetoEstado - 1, ' ')); },
       "(os error 223)"},
  };
  for (const Caso& c : casos) {
    // The previous case's FIFO or link must go first, because mkfifo and create_symlink fail when
    // the path exists. fs::remove removes the link, not /dev/zero.
    fs::remove(arquivo);
    c.preparar();
    bool recuperado = false;
    auto e = carregar_estado(pasta, recuperado);
    ASSERT_FALSE(e.ok()) << c.nome;
    EXPECT_EQ(e.erro().tipo, TipoErro::Sistema) << c.nome;
    EXPECT_TRUE(e.erro().texto.ends_with(c.codigo)) << c.nome << ": " << e.erro().texto;
    EXPECT_FALSE(recuperado) << c.nome;
    EXPECT_FALSE(fs::exists(corrompido)) << c.nome;
  }
  // At the cap itself the file is read.
  teste::gravar(arquivo, "{}" + std::string(kTetoEstado - 2, ' '));
  bool recuperado = false;
  auto e = carregar_estado(pasta, recuperado);
  ASSERT_TRUE(e.ok()) << e.erro().texto;
  EXPECT_EQ(*e, Estado{});
  EXPECT_FALSE(recuperado);
}

TEST_F(EstadoEmDisco, SalvarQueFalhaMantemOArquivoAnterior) {
  Estado antigo;
  antigo.ultimo_numero = 1;
  ASSERT_TRUE(salvar_estado(pasta, antigo).ok());
  const std::string antes = teste::ler(arquivo);
  Estado novo;
  novo.ultimo_numero = 2;
  // The write is made to fail during the save. The old file must keep its bytes, which shows that
  // the new content never overwrites estado.json in place.
  pf::injetar_falha(pf::OpArquivo::Escrever, 112, 1, "estado");
  auto r = salvar_estado(pasta, novo);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_EQ(teste::ler(arquivo), antes);
  // No temporary file is left behind.
  std::vector<fs::path> arquivos;
  // The folder must hold only estado.json, so whatever the failed save wrote elsewhere has been
  // removed.
  for (const auto& e : fs::directory_iterator(pasta)) arquivos.push_back(e.path().filename());
  EXPECT_EQ(arquivos, std::vector<fs::path>{"estado.json"});
}

TEST_F(EstadoEmDisco, CampoDesconhecidoSomeNoProximoSalvamento) {
  // Unknown fields are skipped on load and are not kept. The re-saved file equals the serialised
  // loaded state exactly.
  teste::gravar(arquivo, R"({"ultimo_numero":4,"campo_futuro":[1,2]})");
  bool recuperado = false;
  auto e = carregar_estado(pasta, recuperado);
  ASSERT_TRUE(e.ok());
  EXPECT_FALSE(recuperado);
  ASSERT_TRUE(salvar_estado(pasta, *e).ok());
  EXPECT_EQ(teste::ler(arquivo), *serializar_estado(*e));
  EXPECT_EQ(teste::ler(arquivo).find("campo_futuro"), std::string::npos);
}

// ---- a process killed while saving ----

Estado estado_numero(std::uint64_t n) {
  Estado e;
  e.ultimo_numero = n;
  e.relogio_ancora = n * 3;
  e.catalogo_sha256 = std::string(64, static_cast<char>('a' + n % 6));
  for (int i = 0; i < 60; ++i) {
    Instalado inst = instalado(std::to_string(n) + ".0." + std::to_string(i), {"direto"});
    inst.nome = std::string(100, static_cast<char>('A' + n % 26));
    e.instalados["app" + std::to_string(i)] = inst;
  }
  return e;
}

TEST_F(EstadoEmDisco, ProcessoMortoAoSalvarNuncaDeixaEstadoPelaMetade) {
  ASSERT_TRUE(salvar_estado(pasta, estado_numero(0)).ok());
  // A fixed seed makes the sequence of kill points repeat from run to run.
  std::mt19937 aleatorio(12345);
  std::uniform_int_distribution<unsigned> salvos(0, 2);
  std::uniform_real_distribution<double> fracao(0, 1);
  std::chrono::nanoseconds passo{0};
  int depois_do_primeiro = 0;
  for (int vez = 0; vez < 200; ++vez) {
    // A fresh pipe is used for each child. The child keeps only the write end, and the parent
    // closes its own write end so that its reads can see end of file once the child dies.
    teste::Cano relatos;
    const pid_t filho = teste::em_processo_filho([&] {
      relatos.fechar_leitura();
      // 'c' marks the start, and each 's' marks one finished save. The parent counts these to
      // place the kill inside a chosen save.
      relatos.escrever('c');
      for (std::uint64_t n = 1;; ++n) {
        // A failed save ends the child by itself, which the check on esperar_filho turns into a
        // test failure.
        if (!salvar_estado(pasta, estado_numero(n)).ok()) return 1;
        relatos.escrever('s');
      }
    });
    relatos.fechar_escrita();
    // Killed somewhere inside its first, second or third save, at the child's own pace.
    const unsigned n = salvos(aleatorio);
    ASSERT_TRUE(teste::matar_durante_passo(filho, relatos, n, fracao(aleatorio), passo));
    ASSERT_EQ(teste::esperar_filho(filho), -1) << "the saving child ended by itself";
    const std::string bytes = teste::ler(arquivo);
    auto lido = ler_estado_json(bytes);
    ASSERT_TRUE(lido.ok()) << "vez " << vez << ": " << bytes.size() << " bytes";
    // Never an older file back than the last save the child finished.
    ASSERT_GE(lido->ultimo_numero, n) << "vez " << vez;
    // Whole-state equality rejects a file that mixes parts of two saves.
    ASSERT_EQ(*lido, estado_numero(lido->ultimo_numero)) << "vez " << vez;
    depois_do_primeiro += lido->ultimo_numero > 1;
  }
  EXPECT_GT(depois_do_primeiro, 0);  // some kills did land after further saves
}

// ---- preferences ----

TEST(Preferencias, DefinirCriaPastaEArquivo) {
  teste::PastaTemporaria tmp;
  const fs::path pasta = tmp / "Lirno" / "Estado";
  // Setting a preference creates the missing nested folders and writes the compact line. No
  // preferencias.json.novo is left behind.
  auto r = apps_automaticos_definir(pasta, true);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(teste::ler(pasta / "preferencias.json"),
            R"({"apps_automaticos":true,"launcher_avisado":""})");
  EXPECT_FALSE(fs::exists(pasta / "preferencias.json.novo"));
  EXPECT_EQ(ler_preferencias(pasta), (Preferencias{true, ""}));
}

TEST(Preferencias, DefinirMantemOAviso) {
  teste::PastaTemporaria tmp;
  // The stored keys are in the opposite order. The rewrite keeps launcher_avisado, changes only
  // apps_automaticos and writes the fixed key order.
  teste::gravar(tmp / "preferencias.json",
                R"({"launcher_avisado":"1.0.1","apps_automaticos":true})");
  ASSERT_TRUE(apps_automaticos_definir(tmp.caminho(), false).ok());
  EXPECT_EQ(teste::ler(tmp / "preferencias.json"),
            R"({"apps_automaticos":false,"launcher_avisado":"1.0.1"})");
}

TEST(Preferencias, ArquivoInvalidoDaOsPadroesESubstituido) {
  teste::PastaTemporaria tmp;
  // A wrong type, an empty file and a truncated object all read as defaults, and the next set
  // replaces the file with a valid one.
  for (std::string invalido : {std::string(R"({"apps_automaticos":1})"), std::string(),
                               std::string(R"({"apps_automaticos":true)")}) {
    teste::gravar(tmp / "preferencias.json", invalido);
    EXPECT_EQ(ler_preferencias(tmp.caminho()), Preferencias{}) << invalido;
    ASSERT_TRUE(apps_automaticos_definir(tmp.caminho(), true).ok());
    EXPECT_EQ(ler_preferencias(tmp.caminho()), (Preferencias{true, ""})) << invalido;
  }
}

TEST(Preferencias, LeituraQueFalhaNaoApagaAEscolha) {
  teste::PastaTemporaria tmp;
  const std::string salvo = R"({"apps_automaticos":true,"launcher_avisado":"2.0.0"})";
  teste::gravar(tmp / "preferencias.json", salvo);
  // The read failure stops the change with "arquivo-em-uso" instead of writing defaults plus the
  // change, so the saved choice survives. The failures are cleared before the assertions, because
  // there is no fixture TearDown here and a failed ASSERT would return early.
  pf::injetar_falha(pf::OpArquivo::Ler, 32, 2, "preferencias.json");
  EXPECT_EQ(ler_preferencias(tmp.caminho()), Preferencias{});  // display only
  auto r = alterar_preferencias(tmp.caminho(), [](Preferencias& p) {
    p.launcher_avisado = "3.0.0";
    return true;
  });
  pf::limpar_falhas();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo, "arquivo-em-uso");
  EXPECT_EQ(teste::ler(tmp / "preferencias.json"), salvo);
}

TEST(Preferencias, ArquivoQueNaoEComumDaOsPadroesMasNaoESubstituido) {
  teste::PastaTemporaria tmp;
  // A FIFO at the preferences path is read as defaults without blocking. Setting a preference
  // fails with "sistema" and leaves the FIFO in place; symlink_status looks at the path itself.
  ASSERT_EQ(::mkfifo((tmp / "preferencias.json").c_str(), 0600), 0);
  EXPECT_EQ(ler_preferencias(tmp.caminho()), Preferencias{});  // display only, at once
  auto r = apps_automaticos_definir(tmp.caminho(), true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().codigo, "sistema");
  EXPECT_EQ(fs::symlink_status(tmp / "preferencias.json").type(), fs::file_type::fifo);
  fs::remove(tmp / "preferencias.json");
  // A file one byte over kTetoPreferencias also makes the set fail.
  teste::gravar(tmp / "preferencias.json", std::string(kTetoPreferencias + 1, ' '));
  EXPECT_FALSE(apps_automaticos_definir(tmp.caminho(), true).ok());
}

TEST(Preferencias, EscritaQueFalhaDevolveOCodigoEMantemOArquivo) {
  teste::PastaTemporaria tmp;
  const std::string salvo = R"({"apps_automaticos":false,"launcher_avisado":""})";
  teste::gravar(tmp / "preferencias.json", salvo);
  // The rename failure code decides the error code: 32 gives "arquivo-em-uso" and 112 gives
  // "sistema".
  const std::pair<std::uint32_t, std::string_view> casos[] = {{32, "arquivo-em-uso"},
                                                              {112, "sistema"}};
  for (const auto& [codigo, esperado] : casos) {
    pf::injetar_falha(pf::OpArquivo::Renomear, codigo, 1, "preferencias.json");
    auto r = apps_automaticos_definir(tmp.caminho(), true);
    pf::limpar_falhas();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro().codigo, esperado);
    EXPECT_TRUE(r.erro().ids.empty());
    EXPECT_EQ(teste::ler(tmp / "preferencias.json"), salvo);
    // The temporary file, named for this writer alone, is not left behind.
    std::vector<std::string> arquivos;
    for (const auto& e : fs::directory_iterator(tmp.caminho()))
      arquivos.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before comparing.
    // preferencias.json.guarda stays, while this writer's own temporary file does not.
    std::sort(arquivos.begin(), arquivos.end());
    EXPECT_EQ(arquivos,
              (std::vector<std::string>{"preferencias.json", "preferencias.json.guarda"}));
  }
}

TEST(Preferencias, MudancaSemEfeitoNaoEscreve) {
  teste::PastaTemporaria tmp;
  // When the callback reports no change, the result is ok(false) and no file is created.
  auto r = alterar_preferencias(tmp.caminho(), [](Preferencias&) { return false; });
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(*r);
  EXPECT_FALSE(fs::exists(tmp / "preferencias.json"));
}

TEST(Preferencias, OitoThreadsNaoPerdemMudancas) {
  teste::PastaTemporaria tmp;
  constexpr int kThreads = 8;
  constexpr int kVezes = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kVezes; ++i) {
        // Each change appends one letter and flips the flag. A lost update would show as a missing
        // letter; for example, 8 threads × 25 changes must give 200 letters, 25 of each.
        auto r = alterar_preferencias(tmp.caminho(), [t](Preferencias& p) {
          p.launcher_avisado += static_cast<char>('a' + t);
          p.apps_automaticos = !p.apps_automaticos;
          return true;
        });
        ASSERT_TRUE(r.ok());
      }
    });
  }
  for (auto& t : threads) t.join();
  const Preferencias p = ler_preferencias(tmp.caminho());
  ASSERT_EQ(p.launcher_avisado.size(), std::size_t{kThreads * kVezes});
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(std::count(p.launcher_avisado.begin(), p.launcher_avisado.end(), 'a' + t), kVezes);
  EXPECT_FALSE(p.apps_automaticos);  // toggled an even number of times
}

TEST(Preferencias, QuatroProcessosNaoPerdemMudancas) {
  teste::PastaTemporaria tmp;
  constexpr int kProcessos = 4;
  constexpr int kVezes = 100;
  teste::Cano largada;
  pid_t filhos[kProcessos];
  for (int p = 0; p < kProcessos; ++p) {
    // The children share one pipe. Each blocks on read until every write end is closed, then all
    // of them start together.
    filhos[p] = teste::em_processo_filho([&, p] {
      largada.fechar_escrita();
      (void)largada.ler();  // all start together
      for (int i = 0; i < kVezes; ++i) {
        auto r = alterar_preferencias(tmp.caminho(), [p](Preferencias& pr) {
          pr.launcher_avisado += static_cast<char>('a' + p);
          pr.apps_automaticos = !pr.apps_automaticos;
          return true;
        });
        if (!r.ok()) return 1;
      }
      return 0;
    });
  }
  // Children close their own copies, so the parent's copy is the last write end. Closing it gives
  // every child end of file together.
  largada.fechar_escrita();  // end of file releases every child at once
  for (pid_t f : filhos) EXPECT_EQ(teste::esperar_filho(f), 0);
  const Preferencias p = ler_preferencias(tmp.caminho());
  // The total is 4 processes × 100 changes = 400 letters, 100 of each, even though the writers are
  // separate processes.
  EXPECT_EQ(p.launcher_avisado.size(), std::size_t{kProcessos * kVezes});
  for (int i = 0; i < kProcessos; ++i)
    EXPECT_EQ(std::count(p.launcher_avisado.begin(), p.launcher_avisado.end(), 'a' + i), kVezes);
  EXPECT_FALSE(p.apps_automaticos);  // toggled an even number of times
}

}  // namespace
}  // namespace lirno::operacao
