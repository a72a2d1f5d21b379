// The built-in service configuration, the service's environment and the launcher's
// own locations.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"

namespace lirno {

struct AppAdotavel {
  std::filesystem::path pasta;
  std::string executavel;  // relative to pasta
  bool operator==(const AppAdotavel&) const = default;
};

struct Configuracao {
  std::vector<std::string> chaves_raiz;
  std::string url_catalogo;
  std::vector<std::string> hosts_download;
  std::vector<std::string> dominios;
  std::string plataforma;
  std::string versao;
  std::string executavel;
  std::vector<std::string> chaves_launcher;
  std::map<std::string, AppAdotavel> adotaveis;
  std::map<std::string, std::string> origens_nm;
  std::uint64_t numero_minimo = 1;
  std::uint64_t serie_minima = 0;
  std::uint64_t emitido_minimo = 0;
  std::uint64_t validade_maxima = 2592000;
  std::uint64_t teto_download = 600000000;
  std::uint64_t teto_descompactado = 2000000000;
  std::uint64_t espera_trava_ms = 10000;
  bool operator==(const Configuracao&) const = default;
};

struct Ambiente {
  std::optional<std::uint64_t> relogio_fixo;
  std::filesystem::path pasta_base;
  std::filesystem::path pasta_atalhos;
  std::string marca;
  std::map<std::string, std::string> chaves_desinstalar;
};

struct LocaisDoLauncher {
  std::string nome_produto;
  std::filesystem::path pasta;
  std::filesystem::path pasta_programas;
  std::filesystem::path pasta_area_de_trabalho;
  std::string chave_desinstalar;
  std::string chave_protocolo;
  std::string chave_marca;
  std::string chave_run;
  bool registrar_protocolo = true;
};

inline constexpr std::string_view kNomeProduto = "Lirno Launcher";
inline constexpr std::string_view kMarca = "Lirno";
inline constexpr std::string_view kPlataforma = "windows-x86_64";
inline constexpr std::string_view kVersao = "1.0.0";
inline constexpr std::string_view kExecutavel = "lnlauncher-app.exe";
inline constexpr std::string_view kEsquemaDeepLink = "lirno-launcher";

// The build-time texts the configuration is assembled from.
struct TextosDeConstrucao {
  std::string_view chaves_raiz;
  std::string_view url_catalogo;
  std::string_view hosts_download;
  std::string_view dominios;
  std::string_view origens_nm;
  std::string_view chaves_launcher;
  std::string_view emitido_minimo;
  // Empty but in the demo launcher, built for a local server: where the download host
  // really listens, and the root certificate its server certificate comes from.
  std::string_view conectar_a = {};
  std::string_view raiz_extra = {};
};
// The texts this program was built with.
TextosDeConstrucao textos_embutidos();

struct ConfiguracaoMontada {
  Configuracao configuracao;
  Ambiente ambiente;
};
// The configuration for the real service, or nothing when the stub must stand in.
std::optional<ConfiguracaoMontada> montar_configuracao(const TextosDeConstrucao& textos);

// Comma-separated pieces, trimmed of Unicode white space, empty ones dropped.
std::vector<std::string> ler_lista(std::string_view texto);
// name=value pieces by the list rule; pieces without "=" skipped; the later name wins.
std::map<std::string, std::string> ler_mapa(std::string_view texto);

Resultado<Ambiente> montar_ambiente(std::map<std::string, std::string> chaves_desinstalar);
Resultado<std::filesystem::path> caminho_do_ambiente(std::string_view nome);
std::optional<LocaisDoLauncher> localizar_launcher();
bool exe_esta_na_pasta(const std::filesystem::path& pasta, const std::filesystem::path& exe);

}  // namespace lirno
