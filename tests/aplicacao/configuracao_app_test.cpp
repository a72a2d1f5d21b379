// Tests: the application's identity values, its content security policy and the semantic
// version reader.
#include "src/aplicacao/configuracao_app.hpp"

#include <gtest/gtest.h>

namespace lirno::aplicacao {
namespace {

// Every identity field is compared with a literal, so any change to the values
// montar_configuracao_app builds must be repeated here. The main executable and the editor must
// both stay empty.
TEST(ConfiguracaoApp, ValoresDoContexto) {
  const ConfiguracaoApp c = montar_configuracao_app();
  EXPECT_EQ(c.nome_produto, "Lirno Launcher");
  EXPECT_EQ(c.versao, "0.1.0");
  EXPECT_EQ(c.identificador, "br.com.lirno.launcher");
  EXPECT_FALSE(c.executavel_principal.has_value());
  EXPECT_FALSE(c.editor.has_value());
  EXPECT_EQ(c.capacidades, (std::vector<std::string>{"principal", "mini"}));
  EXPECT_TRUE(c.interface_global);
  EXPECT_EQ(c.pasta_frontend, "../ui");
  EXPECT_EQ(c.icones_pacote, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                       "icons/128x128@2x.png", "icons/icon.icns",
                                                       "icons/icon.ico"}));
  // The plugin object is compared through its serialized text, so the order of keys and the
  // absence of spaces count as much as the content.
  EXPECT_EQ(c.plugins.dump(), R"({"deep-link":{"desktop":{"schemes":["lirno-launcher"]}}})");
  EXPECT_EQ(c.outros.android_sdk_minimo, 24u);
}

TEST(ConfiguracaoApp, PoliticaDeConteudoExata) {
  const ConfiguracaoApp c = montar_configuracao_app();
  EXPECT_EQ(c.politica,
            "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src "
            "'self'; connect-src ipc: http://ipc.localhost; base-uri 'none'; form-action 'none'; "
            "frame-ancestors 'none'");
  // The length check catches a stray or missing space that a look-alike literal could hide: 188
  // characters for the exact string above.
  EXPECT_EQ(c.politica.size(), 188u);
  // No inline script or style may ever be allowed.
  EXPECT_EQ(c.politica.find("unsafe"), std::string::npos);
}

TEST(ConfiguracaoApp, InfoDoPacote) {
  const InfoPacote p = montar_info_pacote();
  EXPECT_EQ(p.nome, "Lirno Launcher");
  // The last two fields are the pre-release and build parts. As the "1.0.0+build" case below
  // shows, an empty string means the part is absent.
  EXPECT_EQ(p.versao, (VersaoSemantica{0, 1, 0, "", ""}));
  EXPECT_EQ(p.autores, "Lirno");
  EXPECT_EQ(p.descricao, "Launcher da Lirno: lista, instala, atualiza, abre e desinstala os apps");
  // 70 counts bytes. The description is plain ASCII, so here bytes and characters agree.
  EXPECT_EQ(p.descricao.size(), 70u);
  EXPECT_EQ(p.nome_pacote, "lnlauncher-app");
}

TEST(VersaoSemantica, Leitura) {
  // A nullopt result means the reader must reject the text. The rejected inputs are: a leading
  // zero, two parts, four parts, an empty pre-release, an empty identifier between dots, a
  // non-digit, an empty string, and a twenty-digit major number beyond what a 64-bit unsigned
  // integer can hold.
  const std::pair<std::string_view, std::optional<VersaoSemantica>> casos[] = {
      {"0.1.0", VersaoSemantica{0, 1, 0, "", ""}},
      {"10.20.30", VersaoSemantica{10, 20, 30, "", ""}},
      {"1.0.0-beta.2+exp.sha-5", VersaoSemantica{1, 0, 0, "beta.2", "exp.sha-5"}},
      {"1.0.0+build", VersaoSemantica{1, 0, 0, "", "build"}},
      {"01.0.0", std::nullopt},
      {"1.0", std::nullopt},
      {"1.0.0.0", std::nullopt},
      {"1.0.0-", std::nullopt},
      {"1.0.0-a..b", std::nullopt},
      {"1.0.x", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999.0.0", std::nullopt},
  };
  // Streaming the input text after the expectation names the failing case in the report.
  for (const auto& [texto, esperado] : casos)
    EXPECT_EQ(ler_versao_semantica(texto), esperado) << texto;
}

}  // namespace
}  // namespace lirno::aplicacao
