// The application's identity as the desktop framework sees it: names, version, content
// security policy, deep-link scheme, capabilities and package information.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lirno::aplicacao {

// The one policy every page is served with: scripts, styles, images and fonts only from the
// application's own origin, never inline; connections only to the framework's command channel.
inline constexpr std::string_view kPoliticaDeConteudo =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; font-src 'self'; "
    "connect-src ipc: http://ipc.localhost; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// The framework-facing version; the launcher reports "1.0.0" from the service configuration,
// and nothing compares the two.
inline constexpr std::string_view kVersaoApp = "0.1.0";
inline constexpr std::string_view kIdentificador = "br.com.lirno.launcher";
inline constexpr std::string_view kNomePacote = "lnlauncher-app";

struct VersaoSemantica {
  std::uint64_t maior = 0;
  std::uint64_t menor = 0;
  std::uint64_t correcao = 0;
  std::string pre;    // pre-release, without the "-"
  std::string build;  // build metadata, without the "+"
  bool operator==(const VersaoSemantica&) const = default;
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]" with numbers without leading zeros; nothing otherwise.
std::optional<VersaoSemantica> ler_versao_semantica(std::string_view texto);

struct InfoPacote {
  std::string nome;
  VersaoSemantica versao;
  std::string autores;
  std::string descricao;
  std::string nome_pacote;
};

struct EmpacotamentoOutros {
  std::string macos_minimo = "10.13";
  std::string ios_minimo = "15.0";
  std::string rpm_release = "1";
  std::uint32_t android_sdk_minimo = 24;
  std::uint32_t dmg_largura = 660;
  std::uint32_t dmg_altura = 400;
  std::pair<std::uint32_t, std::uint32_t> dmg_icone_app{180, 170};
  std::pair<std::uint32_t, std::uint32_t> dmg_icone_aplicativos{480, 170};
};

struct ConfiguracaoApp {
  std::string nome_produto;
  std::string versao;
  std::string identificador;
  std::optional<std::string> executavel_principal;  // unset: named after the package
  std::string politica;
  std::vector<std::string> capacidades;  // by identifier, in order
  bool interface_global = true;          // the page interface is injected into every page
  std::string pasta_frontend;
  std::vector<std::string> icones_pacote;
  std::optional<std::string> editor;
  nlohmann::ordered_json plugins;  // exactly the deep-link plugin's entry
  EmpacotamentoOutros outros;
};

ConfiguracaoApp montar_configuracao_app();
// Ends the process when a built-in value does not parse: that is a broken build.
InfoPacote montar_info_pacote();

}  // namespace lirno::aplicacao
