// Tests: reading "associacoes.json" and applying an installed app's file associations.
#include "nucleo/apps/tipos_de_arquivo.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nucleo/apps/entrada_desinstalar.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/rede/download.hpp"
#include "plataforma/shell.hpp"
#include "tests/apoio/registro_teste.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::apps {
namespace {

namespace fs = std::filesystem;
using plataforma::Colmeia;
using plataforma::OpRegistro;
using plataforma::Registro;
using plataforma::ValorRegistro;

using Tipos = std::vector<TipoArquivo>;

// The fourth member, the icon, is always left empty here, so an expected value built with this
// helper only matches a read type whose icon was refused or never given.
TipoArquivo tipo(std::string chave, std::vector<std::string> extensoes,
                 std::optional<std::string> nome = std::nullopt) {
  return TipoArquivo{std::move(chave), std::move(extensoes), std::move(nome), std::nullopt};
}

// `n` JSON strings from the allowed extensions, in turn.
std::string extensoes_json(std::size_t n) {
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i)
    s += (i ? ",\"" : "\"") + std::string(EXTENSOES_PERMITIDAS[i % 20]) + "\"";
  return s + "]";
}

// `n` type objects, the i-th listing the i-th allowed extension (in turn).
std::string tipos_json(std::size_t n) {
  // Each object holds one extension. For n = 32, types 21 to 32 repeat the extensions of types 1
  // to 12, so they are dropped as repeats and the expected result is the 20 single-extension
  // types.
  std::string s = "{\"tipos\":[";
  for (std::size_t i = 0; i < n; ++i)
    s += std::string(i ? "," : "") + "{\"extensoes\":[\"" +
         std::string(EXTENSOES_PERMITIDAS[i % 20]) + "\"]}";
  return s + "]}";
}

// Pads with trailing spaces, which are valid JSON after the value, so only the byte size decides
// between the 16384 and 16385 cases.
std::string com_tamanho(std::string json, std::size_t tamanho) {
  json.resize(tamanho, ' ');
  return json;
}

// "ç" is two bytes in UTF-8, so 40 repetitions are 80 bytes. The "nome de 40" case accepting it
// shows the name limit is not a byte count.
std::string repetir(std::string_view s, std::size_t n) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

class TiposDeArquivo : public ::testing::Test {
 protected:
  // Writes the file into the version folder and reads the folder back, so every case goes through
  // the same entry point as real use.
  Tipos ler(const std::string& conteudo) {
    teste::gravar(pasta / "associacoes.json", conteudo);
    return ler_tipos_de_arquivo(pasta);
  }
  teste::PastaTemporaria t;
  // Folder of one installed version, laid out as Apps/<id>/versoes/<version> under the temporary
  // root.
  fs::path pasta = t / "Apps" / "foto-facil" / "versoes" / "1.0.0";
};

TEST_F(TiposDeArquivo, TabelaDeConteudos) {
  Tipos todos20;
  // The key of a type is its first kept extension without the dot, e.g. ".pdf" gives "pdf".
  for (std::string_view e : EXTENSOES_PERMITIDAS)
    todos20.push_back(tipo(std::string(e.substr(1)), {std::string(e)}));
  std::vector<std::string> as20(EXTENSOES_PERMITIDAS.begin(), EXTENSOES_PERMITIDAS.end());

  // Each case pairs raw file content with the exact list of types expected, compared whole, so
  // order, keys, names and icons all count.
  struct Caso {
    const char* nome;
    std::string conteudo;
    Tipos tipos;
  };
  // Worked cases: in "lista" ".PDF" and ".exe" are not allowed and the second ".pdf" repeats,
  // leaving {".pdf", ".txt"}. In "tipos" ".PDF" is dropped, so the key comes from ".jpeg". In
  // "extensão repetida entre tipos" the second type keeps no new extension and vanishes, without
  // its numeric name emptying the file as in "nome número". The third type keeps only ".md". Both
  // icon cases keep the type, since pdf.ico does not exist in this test.
  const Caso casos[] = {
      // the three shapes
      {"lista", R"([".pdf", ".PDF", ".exe", ".txt", ".pdf"])", {tipo("Arquivo", {".pdf", ".txt"})}},
      {"lista vazia", "[]", {}},
      {"lista sem extensão permitida", R"([".PDF", ".exe"])", {}},
      {"extensoes no topo", R"({"extensoes": [".md"], "outra": 1})", {tipo("Arquivo", {".md"})}},
      {"extensoes no topo não lista", R"({"extensoes": ".md"})", {}},
      {"tipos",
       R"({"tipos": [{"extensoes": [".PDF", ".jpeg", ".png"], "nome": "Imagem"}]})",
       {tipo("jpeg", {".jpeg", ".png"}, "Imagem")}},
      {"tipos vence extensoes",
       R"({"extensoes": [".md"], "tipos": [{"extensoes": [".pdf"]}]})",
       {tipo("pdf", {".pdf"})}},
      {"objeto sem nada", R"({"outra": [".md"]})", {}},
      {"número", "5", {}},
      {"texto", R"(".pdf")", {}},
      {"nulo", "null", {}},
      // limits: file size, number of types, number of extensions
      {"16384 bytes", com_tamanho(R"([".pdf"])", 16384), {tipo("Arquivo", {".pdf"})}},
      {"16385 bytes", com_tamanho(R"([".pdf"])", 16385), {}},
      {"32 tipos", tipos_json(32), todos20},
      {"33 tipos", tipos_json(33), {}},
      {"tipos vazio", R"({"tipos": []})", {}},
      {"tipos não lista", R"({"tipos": {"extensoes": [".pdf"]}})", {}},
      {"64 extensões", extensoes_json(64), {tipo("Arquivo", as20)}},
      {"65 extensões", extensoes_json(65), {}},
      {"65 extensões num tipo", R"({"tipos": [{"extensoes": )" + extensoes_json(65) + "}]}", {}},
      // invalid lists and entries empty the whole file
      {"tab numa extensão", R"([".pdf", ".t\txt"])", {}},
      {"tab num tipo",
       R"({"tipos": [{"extensoes": [".pdf"]}, {"extensoes": [".t\txt", ".md"]}]})",
       {}},
      {"controle C1", R"([".pdf", ".t\u0085xt"])", {}},
      {"DEL", R"([".pdf", ".t\u007fxt"])", {}},
      {"extensão não texto", R"([".pdf", 5])", {}},
      {"entrada não objeto", R"({"tipos": [{"extensoes": [".pdf"]}, ".md"]})", {}},
      {"entrada sem extensoes", R"({"tipos": [{"nome": "A"}]})", {}},
      {"extensoes não lista", R"({"tipos": [{"extensoes": ".pdf"}]})", {}},
      // dropped elements
      {"extensão repetida entre tipos",
       R"({"tipos": [{"extensoes": [".txt", ".log"]}, {"extensoes": [".txt"], "nome": 5},
                     {"extensoes": [".md", ".txt"]}]})",
       {tipo("txt", {".txt", ".log"}), tipo("md", {".md"})}},
      {"nome de 40",
       R"({"tipos": [{"extensoes": [".pdf"], "nome": ")" + repetir("ç", 40) + "\"}]}",
       {tipo("pdf", {".pdf"}, repetir("ç", 40))}},
      {"nome de 41",
       R"({"tipos": [{"extensoes": [".pdf"], "nome": ")" + repetir("ç", 41) + "\"}]}",
       {tipo("pdf", {".pdf"})}},
      {"nome aparado",
       R"({"tipos": [{"extensoes": [".pdf"], "nome": " \u00a0Documento\u3000 "}]})",
       {tipo("pdf", {".pdf"}, "Documento")}},
      {"nome de 40 após aparar",
       R"({"tipos": [{"extensoes": [".pdf"], "nome": "  )" + repetir("a", 40) + "  \"}]}",
       {tipo("pdf", {".pdf"}, repetir("a", 40))}},
      {"nome vazio",
       R"({"tipos": [{"extensoes": [".pdf"], "nome": ""}]})",
       {tipo("pdf", {".pdf"})}},
      {"nome de espaços",
       R"({"tipos": [{"extensoes": [".pdf"], "nome": "   "}]})",
       {tipo("pdf", {".pdf"})}},
      {"nome com controle",
       R"({"tipos": [{"extensoes": [".pdf"], "nome": "a\u0085b"}]})",
       {tipo("pdf", {".pdf"})}},
      {"nome nulo",
       R"({"tipos": [{"extensoes": [".pdf"], "nome": null}]})",
       {tipo("pdf", {".pdf"})}},
      {"nome número", R"({"tipos": [{"extensoes": [".pdf"], "nome": 5}]})", {}},
      {"nome lista", R"({"tipos": [{"extensoes": [".pdf"], "nome": ["a"]}]})", {}},
      {"ícone número",
       R"({"tipos": [{"extensoes": [".pdf"], "icone": 5}]})",
       {tipo("pdf", {".pdf"})}},
      {"ícone ausente",
       R"({"tipos": [{"extensoes": [".pdf"], "icone": "icones/pdf.ico"}]})",
       {tipo("pdf", {".pdf"})}},
      // the strict reader: one JSON value, repeated keys keep the later one
      {"chave repetida",
       R"({"tipos": 5, "tipos": [{"extensoes": [".pdf"]}]})",
       {tipo("pdf", {".pdf"})}},
      {"lixo depois", R"([".pdf"] x)", {}},
      {"marca de ordem", "\xEF\xBB\xBF[\".pdf\"]", {}},
      {"vazio", "", {}},
      {"incompleto", R"([".pdf")", {}},
  };
  // The case name is streamed into each failure, so a mismatch in the table says which case broke.
  for (const Caso& c : casos) EXPECT_EQ(ler(c.conteudo), c.tipos) << c.nome;
}

// Only a regular file at the expected name is read; every other kind of entry reads as having no
// types.
TEST_F(TiposDeArquivo, SoUmArquivoRegularELido) {
  const std::string valido = R"([".pdf"])";
  // The link target holds a valid list outside the folder, so an empty result proves the link was
  // not followed rather than the content rejected.
  teste::gravar(t / "fora.json", valido);
  fs::create_directories(pasta);
  EXPECT_TRUE(ler_tipos_de_arquivo(pasta).empty()) << "missing";

  fs::create_symlink(t / "fora.json", pasta / "associacoes.json");
  EXPECT_TRUE(ler_tipos_de_arquivo(pasta).empty()) << "a link is not followed";
  // Each shape is removed before the next one takes the same name.
  fs::remove(pasta / "associacoes.json");

  fs::create_directory(pasta / "associacoes.json");
  EXPECT_TRUE(ler_tipos_de_arquivo(pasta).empty()) << "a folder";
  fs::remove(pasta / "associacoes.json");

  // No process ever opens this FIFO for writing, so a read that blocked on it would hang the test;
  // returning at all is part of the check.
  ASSERT_EQ(::mkfifo((pasta / "associacoes.json").c_str(), 0644), 0);
  EXPECT_TRUE(ler_tipos_de_arquivo(pasta).empty()) << "a FIFO is neither read nor waited on";
}

// Checks which icon paths `icone_seguro` accepts: relative to the version folder, case-insensitive
// ".ico", non-empty and at most 524288 bytes, a regular file reached without links, no backslash,
// ".", ".." or empty components, at most 128 bytes of path text.
TEST_F(TiposDeArquivo, IconeSeguro) {
  auto arquivo = [&](const fs::path& p, std::size_t n) {
    teste::gravar(pasta / p, std::string(n, 'i'));
  };
  arquivo("icones/pdf.ico", 100);
  arquivo("icones/Pdf.ICO", 100);
  arquivo("icones/vazio.ico", 0);
  arquivo("icones/limite.ico", 524288);
  arquivo("icones/grande.ico", 524289);
  arquivo("icones/pdf.txt", 100);
  arquivo("arquivo", 10);
  // "i/" plus 122 letters plus ".ico" is 2 + 122 + 4 = 128 bytes, the longest accepted. The
  // 123-letter twin is 129 bytes and is refused.
  arquivo("i/" + std::string(122, 'a') + ".ico", 10);
  arquivo("i/" + std::string(123, 'a') + ".ico", 10);
  // Lies outside the version folder, giving "../fora/x.ico" a real target so its refusal rests on
  // the path alone.
  teste::gravar(t / "fora" / "x.ico", "x");
  // The link points inside the folder, yet any path through it must still be refused.
  fs::create_directory_symlink(pasta / "icones", pasta / "ligado");
  fs::create_symlink(pasta / "icones" / "pdf.ico", pasta / "icones" / "link.ico");
  fs::create_directories(pasta / "pasta.ico");
  // A FIFO named like an icon checks that the test does not wait on it.
  ASSERT_EQ(::mkfifo((pasta / "fifo.ico").c_str(), 0644), 0);

  const std::pair<std::string, bool> casos[] = {
      {"icones/pdf.ico", true},
      {"icones/Pdf.ICO", true},
      {"icones/limite.ico", true},
      {"i/" + std::string(122, 'a') + ".ico", true},  // 128 bytes
      {"i/" + std::string(123, 'a') + ".ico", false},
      {"icones/vazio.ico", false},
      {"icones/grande.ico", false},
      {"icones/pdf.txt", false},
      {"icones\\pdf.ico", false},
      {"../fora/x.ico", false},
      {"icones/../icones/pdf.ico", false},
      {"./icones/pdf.ico", false},
      {"icones//pdf.ico", false},
      {(pasta / "icones" / "pdf.ico").string(), false},
      {"ligado/pdf.ico", false},
      {"icones/link.ico", false},
      {"pasta.ico", false},
      {"fifo.ico", false},
      {"arquivo/x.ico", false},
      {"icones/nada.ico", false},
      {"", false},
      {".ico", false},
  };
  for (const auto& [texto, aceito] : casos) {
    auto icone = icone_seguro(pasta, texto);
    EXPECT_EQ(icone.has_value(), aceito) << texto;
    // The joined path is compared only when the case expects acceptance, so an unexpected
    // acceptance is reported by the line above without a misleading second message.
    if (icone && aceito) {
      EXPECT_EQ(*icone, pasta / texto) << texto;
    }
  }

  // Through the reader, an accepted icon ends up as the joined absolute path in the `icone` field.
  auto tipos = ler(R"({"tipos": [{"extensoes": [".pdf"], "icone": "icones/pdf.ico"}]})");
  ASSERT_EQ(tipos.size(), 1u);
  EXPECT_EQ(tipos[0].icone, pasta / "icones" / "pdf.ico");
}

// `ler_extensoes` returns only extensions that are allowed and not yet in `mantidas`, and appends
// them to it. With {".txt"} kept, ".PDF" is not allowed, ".txt" is already kept and the second
// ".pdf" repeats, so only ".pdf" comes back and `mantidas` grows to {".txt", ".pdf"}.
TEST_F(TiposDeArquivo, LerExtensoesGuardaAsDoArquivo) {
  const std::string texto = R"([".pdf", ".PDF", ".txt", ".pdf"])";
  auto doc = json::analisar_json(texto);
  ASSERT_TRUE(doc.ok());
  std::vector<std::string> mantidas{".txt"};
  auto lista = ler_extensoes(doc->raiz(), mantidas);
  ASSERT_TRUE(lista);
  EXPECT_EQ(*lista, (std::vector<std::string>{".pdf"}));
  EXPECT_EQ(mantidas, (std::vector<std::string>{".txt", ".pdf"}));
  // A plain extension list becomes one type keyed "Arquivo" with no name or icon.
  EXPECT_EQ(tipo_padrao({".md"}), tipo("Arquivo", {".md"}));
}

class AplicarAssociacoes : public ::testing::Test {
 protected:
  // The notification counter is reset because it is read as an absolute count in the tests.
  AplicarAssociacoes() {
    plataforma::zerar_notificacoes_de_associacoes();
    ambiente.pasta_base = t / "base";
    ambiente.marca = "Lirno";
    instalar("foto-facil", "Foto Fácil",
             R"({"tipos": [{"extensoes": [".png"], "nome": "Imagem"}]})");
  }
  // Injected registry failures are cleared so none outlives the test that set them.
  ~AplicarAssociacoes() override { plataforma::limpar_falhas_registro(); }

  fs::path pasta(const std::string& id) const {
    return ambiente.pasta_base / "Apps" / id / "versoes" / "1.0.0";
  }
  // Fills the installed-state entry that the apply step reads, then writes the associations file
  // in that version's folder.
  void instalar(const std::string& id, const std::string& nome, const std::string& json) {
    operacao::Instalado& i = estado.instalados[id];
    i.versao = "1.0.0";
    i.executavel = "bin/foto.exe";
    i.nome = nome;
    fs::remove(pasta(id) / "associacoes.json");  // may be a FIFO, which a write would wait on
    teste::gravar(pasta(id) / "associacoes.json", json);
  }
  void aplicar(const std::string& id = "foto-facil") {
    aplicar_associacoes(registro, ambiente, estado, id);
  }
  // The default name is the brand, a dot and the id with a capitalised first letter, as used for
  // "foto-facil" and "foto-pro".
  bool registrado(const std::string& nome = "Lirno.Foto-facil") const {
    return registro.chave_existe(Colmeia::HKCU, "Software\\Lirno\\Associacoes\\" + nome);
  }
  // Every create, write or delete on the registry then fails. A later count of zero consumed
  // failures proves the step wrote nothing.
  static void proibir_escritas() {
    for (OpRegistro op : {OpRegistro::CriarChave, OpRegistro::EscreverValor,
                          OpRegistro::ApagarValor, OpRegistro::ApagarArvore})
      plataforma::injetar_falha_registro(op, 5, 1000);
  }
  static std::uint64_t notificacoes() { return plataforma::notificacoes_de_associacoes(); }

  teste::PastaTemporaria t;
  Registro registro{t / "registro"};
  Ambiente ambiente;
  operacao::Estado estado;
};

// A second apply with an unchanged file must neither touch the registry nor send another change
// notification.
TEST_F(AplicarAssociacoes, RegistraOsTiposDoArquivoEDepoisNadaMuda) {
  aplicar();
  ASSERT_TRUE(registrado());
  EXPECT_EQ(notificacoes(), 1u);
  const std::string exe = (pasta("foto-facil") / "bin" / "foto.exe").string();
  auto comando = registro.ler_valor(
      Colmeia::HKCU, "Software\\Classes\\Lirno.Foto-facil.png\\shell\\open\\command", "");
  ASSERT_TRUE(comando.ok());
  // The open command quotes both the executable's absolute path and the "%1" argument.
  EXPECT_EQ(comando->texto, "\"" + exe + "\" \"%1\"");
  proibir_escritas();
  aplicar();
  EXPECT_EQ(plataforma::falhas_registro_consumidas(), 0u);
  EXPECT_EQ(notificacoes(), 1u);
}

// A plain list maps each extension to the generic ProgID ending in ".Arquivo", the key given by
// `tipo_padrao`.
TEST_F(AplicarAssociacoes, ListaSimplesUsaOProgidGenerico) {
  teste::gravar(pasta("foto-facil") / "associacoes.json", R"([".pdf"])");
  aplicar();
  auto v = registro.ler_valor(
      Colmeia::HKCU,
      "Software\\Lirno\\Associacoes\\Lirno.Foto-facil\\Capabilities\\FileAssociations", ".pdf");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->texto, "Lirno.Foto-facil.Arquivo");
}

TEST_F(AplicarAssociacoes, SemTiposOuDesabilitadoPerdeAsAssociacoes) {
  struct Caso {
    const char* nome;
    std::function<void()> mudar;
  };
  const Caso casos[] = {
      {"sem arquivo", [this] { fs::remove(pasta("foto-facil") / "associacoes.json"); }},
      {"arquivo danificado",
       [this] { teste::gravar(pasta("foto-facil") / "associacoes.json", "[.pdf"); }},
      {"FIFO no lugar do arquivo",
       [this] {
         fs::remove(pasta("foto-facil") / "associacoes.json");
         ::mkfifo((pasta("foto-facil") / "associacoes.json").c_str(), 0644);
       }},
      {"desabilitado com arquivo válido",
       [this] { estado.instalados["foto-facil"].desabilitado = true; }},
  };
  // Each case starts registered: the app is reinstalled and re-enabled, since an earlier case may
  // have disabled it or left a FIFO.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    instalar("foto-facil", "Foto Fácil", R"([".png"])");
    estado.instalados["foto-facil"].desabilitado = false;
    aplicar();
    ASSERT_TRUE(registrado());
    const auto antes = notificacoes();
    c.mudar();
    aplicar();
    EXPECT_FALSE(registrado());
    // An empty dump means the removal also took every key under Classes, not just the app's own
    // entry. The description is printed only on failure.
    EXPECT_TRUE(teste::despejar(registro).empty()) << teste::descrever(teste::despejar(registro));
    // Losing the associations sends exactly one notification.
    EXPECT_EQ(notificacoes(), antes + 1);
  }
}

// With nothing registered before and nothing to register, no notification is sent and the registry
// file is never created.
TEST_F(AplicarAssociacoes, QuemNuncaTeveNadaNaoMudaNada) {
  fs::remove(pasta("foto-facil") / "associacoes.json");
  aplicar();
  EXPECT_EQ(notificacoes(), 0u);
  EXPECT_FALSE(fs::exists(t / "registro" / "HKCU.json"));
}

TEST_F(AplicarAssociacoes, ComponenteOuAppNaoInstaladoNuncaETocado) {
  aplicar();
  ASSERT_TRUE(registrado());
  // With `abre` cleared the entry is left as it is even though it is disabled, unlike the disabled
  // case above. An unknown id is not touched either.
  estado.instalados["foto-facil"].abre = false;
  estado.instalados["foto-facil"].desabilitado = true;
  proibir_escritas();
  aplicar();
  aplicar("outro-app");
  EXPECT_EQ(plataforma::falhas_registro_consumidas(), 0u);
  EXPECT_TRUE(registrado());
}

// The end-to-end path of two installed apps whose executables share a file name.
TEST_F(AplicarAssociacoes, DoisAppsComOMesmoExecutavel) {
  // "FOTO.exe" and "bin/foto.exe" share a file name apart from case, so both apps meet under the
  // same lowercase Applications key.
  instalar("foto-pro", "Foto Pro", R"([".pdf"])");
  estado.instalados["foto-pro"].executavel = "FOTO.exe";
  aplicar("foto-facil");
  aplicar("foto-pro");
  ASSERT_TRUE(registrado("Lirno.Foto-pro"));
  const auto depois_da_instalacao = notificacoes();
  proibir_escritas();
  for (int i = 0; i < 3; ++i) {
    aplicar("foto-facil");
    aplicar("foto-pro");
  }
  EXPECT_EQ(plataforma::falhas_registro_consumidas(), 0u) << "no registration is rewritten";
  EXPECT_EQ(notificacoes(), depois_da_instalacao);
  // Failures are lifted so the removal below can write.
  plataforma::limpar_falhas_registro();

  const std::string comando = "Software\\Classes\\Applications\\foto.exe\\shell\\open\\command";
  const auto antes = registro.ler_valor(Colmeia::HKCU, comando, "");
  ASSERT_TRUE(antes.ok());
  // Passing the other apps' executables keeps the shared Applications\foto.exe entry, which
  // foto-facil still needs.
  remover_registro_do_app(registro, ambiente.marca, "foto-pro",
                          executaveis_de_outros_apps(estado.instalados, "foto-pro"));
  estado.instalados.erase("foto-pro");
  EXPECT_FALSE(registrado("Lirno.Foto-pro"));
  auto depois = registro.ler_valor(Colmeia::HKCU, comando, "");
  ASSERT_TRUE(depois.ok()) << "the other app's \"Open with\" stays";
  EXPECT_EQ(depois->texto, antes->texto);
}

TEST_F(AplicarAssociacoes, PeloContextoDaOperacao) {
  Configuracao configuracao;
  auto agente = rede::criar_agente();
  operacao::SituacaoDoServico servico;
  // The context-based overloads must behave like the explicit ones; the state is copied into the
  // context first.
  operacao::ContextoOperacao ctx(configuracao, {ambiente, *agente, registro, servico});
  ctx.estado = estado;
  aplicar_associacoes(ctx, "foto-facil");
  EXPECT_TRUE(registrado());
  remover_registro_do_app(ctx, "foto-facil");
  EXPECT_FALSE(registrado());
}

}  // namespace
}  // namespace lirno::apps
