// The records a catalog and a delegation certificate are read into, and their readers.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/base/erro.hpp"

namespace lirno::json {
class ValorJson;
}

namespace lirno::catalogo {

enum class TipoApp : std::uint8_t { App, ComponenteNativo };
enum class ModoApp : std::uint8_t { Instalar, Adotar };

struct Links {
  std::optional<std::string> site;
  std::optional<std::string> novidades;
  std::optional<std::string> extensao;
  bool operator==(const Links&) const = default;
};

struct Imagem {
  std::string url;
  std::string sha256;
  std::uint64_t tamanho = 0;
  std::string alt;
  bool operator==(const Imagem&) const = default;
};

struct Recurso {
  std::string titulo;
  std::string texto;
  bool operator==(const Recurso&) const = default;
};

struct Apresentacao {
  std::string descricao;
  bool login = false;
  std::vector<Recurso> recursos;
  std::vector<std::string> novidades;
  std::optional<std::string> novidades_versao;
  std::optional<std::uint64_t> lancado_em;
  std::vector<Imagem> imagens;
  Links links;
  bool operator==(const Apresentacao&) const = default;
};

struct Pacote {
  std::string url;
  std::string sha256;
  std::uint64_t tamanho = 0;
  std::uint64_t tamanho_descompactado = 0;
  std::string sha256_executavel;
  std::string assinatura;
  std::optional<std::string> executavel;
  bool operator==(const Pacote&) const = default;
};

struct RegistroNmCatalogo {
  std::vector<std::string> origens;
  bool operator==(const RegistroNmCatalogo&) const = default;
};

// Ordered by platform name (byte order); a repeated name keeps its later package.
using MapaPacotes = std::map<std::string, Pacote>;

struct EntradaLauncher {
  std::string versao;
  std::string versao_minima;
  std::optional<std::string> chave_publica;
  MapaPacotes plataformas;
  bool operator==(const EntradaLauncher&) const = default;
};

struct App {
  std::string id;
  std::string nome;
  TipoApp tipo = TipoApp::App;
  ModoApp modo = ModoApp::Instalar;
  std::string versao;
  std::string versao_minima;
  std::string chave_publica;
  std::string executavel;
  std::optional<std::string> instalador_url;
  bool atalho = false;
  std::vector<std::string> requer;
  std::optional<RegistroNmCatalogo> registro_nm;
  MapaPacotes plataformas;
  std::optional<Apresentacao> apresentacao;
  bool operator==(const App&) const = default;
};

// A browser component (a native-messaging host), not an app the user opens.
inline bool eh_componente(const App& app) { return app.tipo == TipoApp::ComponenteNativo; }

struct Catalogo {
  std::uint32_t esquema = 0;
  std::uint64_t numero = 0;
  std::uint64_t emitido_em = 0;
  std::uint64_t valido_ate = 0;
  std::optional<EntradaLauncher> launcher;
  std::vector<App> apps;
  bool operator==(const Catalogo&) const = default;
};

// The delegation certificate, a document of its own beside the catalog.
struct Certificado {
  std::uint32_t esquema = 0;
  std::uint64_t serie = 0;
  std::string chave_publica;
  std::uint64_t emitido_em = 0;
  std::uint64_t valido_ate = 0;
  std::uint64_t numero_minimo = 0;
  std::uint64_t numero_maximo = 0;
  bool operator==(const Certificado&) const = default;
};

// A catalog as read, with the key paths the reading skipped (at most 50).
struct CatalogoLido {
  Catalogo catalogo;
  std::vector<std::string> campos_ignorados;
  bool operator==(const CatalogoLido&) const = default;
};

inline constexpr std::size_t kMaximoCamposIgnorados = 50;

// Keys no catalog may carry anywhere, compared after ASCII lower-casing.
inline constexpr std::array<std::string_view, 10> CAMPOS_PROIBIDOS = {
    "comando",         "args",  "argumentos", "pos_instalacao", "script", "elevacao",
    "caminho_destino", "plano", "raizes",     "host_id"};

// Reads a catalog text strictly: syntax, forbidden keys, then the typed records.
// Every failure is Erro::CatalogoInvalido with the reader's message.
Resultado<CatalogoLido> ler_catalogo(std::string_view texto);

// The first forbidden key in scan order (keys ascending by bytes, each key before its
// value's contents; a repeated key is seen with its later value), as written.
std::optional<std::string> procurar_campo_proibido(const json::ValorJson& valor);

// Reads a delegation certificate: unknown keys refused, no forbidden-key scan.
// The failure is Erro::CatalogoInvalido carrying the reader's bare message.
Resultado<Certificado> ler_certificado(std::string_view texto);

}  // namespace lirno::catalogo
