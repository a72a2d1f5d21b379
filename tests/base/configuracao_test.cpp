// Tests: configuration assembly and well-known locations.
#include "nucleo/base/configuracao.hpp"

#include <gtest/gtest.h>

#include "plataforma/registro.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno {
namespace {

namespace fs = std::filesystem;
using Lista = std::vector<std::string>;
using Mapa = std::map<std::string, std::string>;

// Registry key that holds the Desktop folder value read by localizar_launcher.
constexpr std::string_view kShell =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Splits on commas, trims each piece, white space included (Unicode spaces, tab, newline), and
// drops empty pieces. Spaces inside a piece are kept, as in "a b".
TEST(Configuracao, RegraDaLista) {
  const std::pair<std::string_view, Lista> casos[] = {
      {" a , ,b ,", {"a", "b"}},
      {"", {}},
      {" , ,", {}},
      {"uma", {"uma"}},
      {"\u00A0x\u3000,\ty\n", {"x", "y"}},  // Unicode white space is trimmed too
      {"a b,c", {"a b", "c"}},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(ler_lista(texto), esperado) << texto;
}

// Each entry is trimmed and then split at its first '=', with no trimming around the '=': "a = b"
// keeps "a " and " b". An entry with no '=' is skipped, and a later duplicate key wins.
TEST(Configuracao, RegraDoMapa) {
  const std::pair<std::string_view, Mapa> casos[] = {
      {"semigual, outro", {}},
      {"a = b", {{"a ", " b"}}},
      {"x=1,x=2", {{"x", "2"}}},
      {"k=v=w==", {{"k", "v=w=="}}},
      {"b=2, a=1 ,=vazio, c=", {{"", "vazio"}, {"a", "1"}, {"b", "2"}, {"c", ""}}},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(ler_mapa(texto), esperado) << texto;
}

// Positional fields: root keys, catalog URL, download hosts, domains, origins, launcher keys,
// issued floor.
TextosDeConstrucao textos_validos() {
  return {"CHAVE1, CHAVE2", "https://baixar.exemplo/catalogo.json", "baixar.exemplo",
          "exemplo",        "loja=chrome-extension://abc/",         "CHAVEL",
          "1793777148"};
}

// Environment paths resolve under amb.raiz().
TEST(Configuracao, MontagemCompleta) {
  teste::AmbienteDeTeste amb;
  auto m = montar_configuracao(textos_validos());
  ASSERT_TRUE(m.has_value());
  const Configuracao& c = m->configuracao;
  EXPECT_EQ(c.chaves_raiz, (Lista{"CHAVE1", "CHAVE2"}));
  EXPECT_EQ(c.url_catalogo, "https://baixar.exemplo/catalogo.json");
  EXPECT_EQ(c.hosts_download, Lista{"baixar.exemplo"});
  EXPECT_EQ(c.dominios, Lista{"exemplo"});
  EXPECT_EQ(c.origens_nm, (Mapa{{"loja", "chrome-extension://abc/"}}));
  // The following values do not come from the texts passed in.
  EXPECT_EQ(c.plataforma, "windows-x86_64");
  EXPECT_EQ(c.versao, "1.0.0");
  EXPECT_EQ(c.executavel, "lnlauncher-app.exe");
  EXPECT_EQ(c.chaves_launcher, Lista{"CHAVEL"});
  EXPECT_TRUE(c.adotaveis.empty());
  EXPECT_EQ(c.emitido_minimo, 1793777148u);
  EXPECT_EQ(c.numero_minimo, 1u);
  EXPECT_EQ(c.serie_minima, 0u);
  EXPECT_EQ(c.validade_maxima, 2592000u);
  EXPECT_EQ(c.teto_download, 600000000u);
  EXPECT_EQ(c.teto_descompactado, 2000000000u);
  EXPECT_EQ(c.espera_trava_ms, 10000u);
  EXPECT_EQ(m->ambiente.pasta_base, amb.raiz() / "local" / "Lirno");
  EXPECT_EQ(m->ambiente.pasta_atalhos,
            amb.raiz() / "roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Lirno");
  EXPECT_EQ(m->ambiente.marca, "Lirno");
  EXPECT_FALSE(m->ambiente.relogio_fixo.has_value());
  // An empty launcher key list does not select the stub.
  auto t = textos_validos();
  t.chaves_launcher = " ";
  ASSERT_TRUE(montar_configuracao(t).has_value());
  EXPECT_TRUE(montar_configuracao(t)->configuracao.chaves_launcher.empty());
}

TEST(Configuracao, QuandoUsarOStub) {
  teste::AmbienteDeTeste amb;
  struct Caso {
    const char* nome;
    void (*mudar)(TextosDeConstrucao&);
    bool stub;
  };
  // nullopt follows from an empty root key, host or domain list, or from "teste" used as a whole
  // URL path segment or as an origin key; "testes" and "meuteste" do not count. The issued floor
  // must be non-empty, all digits, with no blanks, and it must fit its type.
  const Caso casos[] = {
      {"sem chaves", [](TextosDeConstrucao& t) { t.chaves_raiz = " , "; }, true},
      {"sem hosts", [](TextosDeConstrucao& t) { t.hosts_download = ""; }, true},
      {"sem dominios", [](TextosDeConstrucao& t) { t.dominios = ","; }, true},
      {"origem teste", [](TextosDeConstrucao& t) { t.origens_nm = "loja=x,teste=y"; }, true},
      {"endereco de teste",
       [](TextosDeConstrucao& t) { t.url_catalogo = "https://h/a/teste/catalogo.json"; }, true},
      {"segmento maior",
       [](TextosDeConstrucao& t) { t.url_catalogo = "https://h/testes/catalogo.json"; }, false},
      {"prefixo",
       [](TextosDeConstrucao& t) { t.url_catalogo = "https://h/meuteste/catalogo.json"; }, false},
      {"origem testes", [](TextosDeConstrucao& t) { t.origens_nm = "testes=y"; }, false},
      {"piso com letra", [](TextosDeConstrucao& t) { t.emitido_minimo = "17937771x8"; }, true},
      {"piso com espaco", [](TextosDeConstrucao& t) { t.emitido_minimo = " 1793777148"; }, true},
      {"piso vazio", [](TextosDeConstrucao& t) { t.emitido_minimo = ""; }, true},
      {"piso grande demais",
       [](TextosDeConstrucao& t) { t.emitido_minimo = "99999999999999999999"; }, true},
  };
  for (const Caso& c : casos) {
    auto t = textos_validos();
    c.mudar(t);
    EXPECT_EQ(!montar_configuracao(t).has_value(), c.stub) << c.nome;
  }
  // An empty APPDATA also makes the build fail.
  amb.definir("APPDATA", "");
  EXPECT_FALSE(montar_configuracao(textos_validos()).has_value());
}

TEST(Configuracao, MontarAmbienteRecusaVariaveis) {
  teste::AmbienteDeTeste amb;
  const std::tuple<std::string, std::string, std::string> casos[] = {
      {"LOCALAPPDATA", "", "LOCALAPPDATA ausente"},
      {"LOCALAPPDATA", "relativo/pasta", "LOCALAPPDATA não é caminho absoluto"},
      {"APPDATA", "", "APPDATA ausente"},
      {"APPDATA", "x", "APPDATA não é caminho absoluto"},
  };
  for (const auto& [nome, valor, texto] : casos) {
    // Each case overrides one variable; every failure is of type Sistema with code "sistema".
    teste::AmbienteDeTeste local(std::map<std::string, std::string>{{nome, valor}});
    auto r = montar_ambiente({});
    ASSERT_FALSE(r.ok()) << nome;
    EXPECT_EQ(r.erro(), Erro(TipoErro::Sistema, texto));
    EXPECT_EQ(codigo_do_erro(r.erro()), "sistema");
  }
  // Both missing: LOCALAPPDATA is reported first.
  teste::AmbienteDeTeste nenhum({{"LOCALAPPDATA", ""}, {"APPDATA", ""}});
  // With both variables empty, LOCALAPPDATA is checked first.
  EXPECT_EQ(montar_ambiente({}).erro().texto, "LOCALAPPDATA ausente");
  teste::AmbienteDeTeste ok;
  // The uninstall key map passes through unchanged.
  auto a = montar_ambiente({{"app", "Chave"}});
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->chaves_desinstalar, (Mapa{{"app", "Chave"}}));
}

TEST(Configuracao, LocalizarLauncher) {
  // Unlike montar_ambiente, localizar_launcher accepts a relative LOCALAPPDATA and joins the
  // product name to it.
  teste::AmbienteDeTeste amb(std::map<std::string, std::string>{{"LOCALAPPDATA", "relativo"}});
  plataforma::Registro reg = plataforma::Registro::do_usuario();

  // Relative LOCALAPPDATA is not checked here; a missing Desktop value falls back
  // to the XDG desktop of HOME.
  auto l = localizar_launcher();
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(l->nome_produto, "Lirno Launcher");
  EXPECT_EQ(l->pasta, fs::path("relativo") / "Lirno Launcher");
  EXPECT_EQ(l->pasta_programas,
            amb.raiz() / "roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs");
  EXPECT_EQ(l->pasta_area_de_trabalho, amb.raiz() / "perfil" / "Desktop");
  EXPECT_EQ(l->chave_desinstalar,
            "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lirno Launcher");
  EXPECT_EQ(l->chave_protocolo, "Software\\Classes\\lirno-launcher");
  EXPECT_EQ(l->chave_marca, "Software\\Lirno\\Lirno Launcher");
  EXPECT_EQ(l->chave_run, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_TRUE(l->registrar_protocolo);

  // A value with blanks around it is used as read; a blank one falls back to USERPROFILE.
  ASSERT_TRUE(reg.escrever_valor(plataforma::Colmeia::HKCU, kShell, "Desktop",
                                 plataforma::ValorRegistro::sz(" /mesa "))
                  .ok());
  // The blanks around the path are kept, since the value is used exactly as read.
  EXPECT_EQ(localizar_launcher()->pasta_area_de_trabalho, fs::path(" /mesa "));
  // Writing under "desktop" replaces the " /mesa " result, so the value name is matched without
  // regard to case.
  ASSERT_TRUE(reg.escrever_valor(plataforma::Colmeia::HKCU, kShell, "desktop",
                                 plataforma::ValorRegistro::sz(" \t "))
                  .ok());
  amb.definir("USERPROFILE", "/u/perfil");
  EXPECT_EQ(localizar_launcher()->pasta_area_de_trabalho, fs::path("/u/perfil") / "Desktop");
  amb.definir("USERPROFILE", "");
  // With a blank Desktop value and an empty USERPROFILE, no location is returned, and an empty
  // APPDATA has the same effect.
  EXPECT_FALSE(localizar_launcher().has_value());
  amb.definir("USERPROFILE", "/u");
  amb.definir("APPDATA", "");
  EXPECT_FALSE(localizar_launcher().has_value());
}

TEST(Configuracao, ExecutavelNaPasta) {
  teste::PastaTemporaria t;
  fs::create_directories(t / "app" / "sub");
  teste::gravar(t / "app" / "lnlauncher-app.exe", "x");
  teste::gravar(t / "app" / "sub" / "outro.exe", "x");
  fs::create_directory_symlink(t / "app", t / "atalho");
  // A symlinked folder, a ".." path or a symlinked executable path still match once resolved.
  EXPECT_TRUE(exe_esta_na_pasta(t / "app", t / "app" / "lnlauncher-app.exe"));
  EXPECT_TRUE(exe_esta_na_pasta(t / "atalho", t / "app" / "lnlauncher-app.exe"));
  EXPECT_TRUE(exe_esta_na_pasta(t / "app" / "sub" / "..", t / "atalho" / "lnlauncher-app.exe"));
  // It returns false for a file in a subfolder, for a missing file and for a missing folder.
  EXPECT_FALSE(exe_esta_na_pasta(t / "app", t / "app" / "sub" / "outro.exe"));
  EXPECT_FALSE(exe_esta_na_pasta(t / "app", t / "app" / "ausente.exe"));
  EXPECT_FALSE(exe_esta_na_pasta(t / "nao-existe", t / "app" / "lnlauncher-app.exe"));
}

}  // namespace
}  // namespace lirno
