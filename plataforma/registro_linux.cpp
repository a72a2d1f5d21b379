// The emulated registry: one JSON file per hive, written atomically under a file lock.
#include <fcntl.h>
#include <unistd.h>

#include <utf8proc.h>
#include <cerrno>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>

#include "plataforma/arquivos.hpp"
#include "plataforma/bloqueio.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/codigos_windows.hpp"
#include "plataforma/hex.hpp"
#include "plataforma/injecao.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/substituicao.hpp"
#include "plataforma/variaveis.hpp"

namespace lirno::plataforma {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using chave::kShellFolders;

// Failures injected by tests for the whole process. Each operation below consults them before it
// opens a session, so an injected failure leaves the hive file untouched.
InjecaoDeFalhas<OpRegistro> g_falhas;

// The path matched against an injected failure is the key, plus the value name when one is given.
// For example, key "Software\\X" with name "Y" gives "Software\\X\\Y", so a test's fragment can
// target a single value.
std::optional<ErroSo> falha_injetada(OpRegistro op, std::string_view chave,
                                     std::optional<std::string_view> nome = std::nullopt) {
  std::string alvo(chave);
  if (nome) alvo.append("\\").append(*nome);
  return g_falhas.consumir(op, fs::path(alvo));
}

ErroSo nao_encontrado() { return erro_de_codigo_windows(codigo::kArquivoNaoEncontrado); }
ErroSo acesso_negado() { return erro_de_codigo_windows(codigo::kAcessoNegado); }
ErroSo parametro_invalido() { return erro_de_codigo_windows(codigo::kParametroInvalido); }

std::string_view nome_da_colmeia(Colmeia c) { return c == Colmeia::HKCU ? "HKCU" : "HKLM"; }

// Empty segments are dropped, so leading, trailing or doubled separators do not matter:
// "\\A\\\\B\\" gives {"A","B"}. An empty key gives no segments, which the lookups below treat as
// the hive's root.
std::vector<std::string_view> segmentos(std::string_view chave) {
  std::vector<std::string_view> r;
  while (!chave.empty()) {
    auto p = chave.find('\\');
    auto s = chave.substr(0, p);
    if (!s.empty()) r.push_back(s);
    if (p == std::string_view::npos) break;
    chave.remove_prefix(p + 1);
  }
  return r;
}

// The name's length as Windows counts it: UTF-16 units (bytes that are not UTF-8, one each).
std::size_t unidades_utf16(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    utf8proc_int32_t cp = 0;
    auto lidos = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                                  static_cast<utf8proc_ssize_t>(s.size()), &cp);
    // An undecodable byte is skipped alone, so the loop always advances and cannot spin on a bad
    // byte.
    if (lidos <= 0) lidos = 1;
    // A code point above U+FFFF takes a surrogate pair in UTF-16. A four-byte UTF-8 character
    // therefore counts 2, while a two- or three-byte one counts 1.
    n += cp > 0xFFFF ? 2 : 1;
    s.remove_prefix(static_cast<std::size_t>(lidos));
  }
  return n;
}

// Only criar_chave and escrever_valor call this check, because those are the only two operations
// that can add keys to a hive.
bool chave_dentro_dos_limites(std::string_view chave) {
  const auto segs = segmentos(chave);
  if (segs.size() > kNiveisDeChave) return false;
  for (std::string_view s : segs)
    if (unidades_utf16(s) > kNomeDeChaveMaximo) return false;
  return true;
}

// Whether the text's brackets nest deeper than `limite`, counted before parsing, so that a
// hostile hive costs neither deep recursion nor memory for its nesting.
bool aninhamento_excede(std::string_view texto, std::size_t limite) {
  std::size_t nivel = 0;
  bool em_texto = false, escapado = false;
  // Brackets inside JSON strings are not counted. The escape flag keeps an escaped quote from
  // ending the string early. A closing bracket at level 0 is ignored, so the count never goes
  // below zero.
  for (char c : texto) {
    if (em_texto) {
      if (escapado)
        escapado = false;
      else if (c == '\\')
        escapado = true;
      else if (c == '"')
        em_texto = false;
      continue;
    }
    if (c == '"') {
      em_texto = true;
    } else if (c == '[' || c == '{') {
      // This returns as soon as the limit is passed, without reading the rest. With a limit of 3,
      // "[[[[" fails at the fourth bracket.
      if (++nivel > limite) return true;
    } else if ((c == ']' || c == '}') && nivel > 0) {
      --nivel;
    }
  }
  return false;
}

// A key at level k is an object at bracket depth 2k+1 (objects inside "subchaves" arrays);
// its values lie two brackets deeper.
constexpr std::size_t kAninhamentoMaximo = 2 * kNiveisDeChave + 3;

std::string_view texto_do_tipo(TipoValor t) {
  switch (t) {
    case TipoValor::Sz: return "REG_SZ";
    case TipoValor::ExpandSz: return "REG_EXPAND_SZ";
    case TipoValor::Dword: return "REG_DWORD";
    case TipoValor::Qword: return "REG_QWORD";
    case TipoValor::Binario: return "REG_BINARY";
    case TipoValor::Nenhum: return "REG_NONE";
  }
  // This is reached only by a TipoValor outside the listed cases.
  return "REG_NONE";
}

// Each pair of hex digits becomes one byte, so "0aff" gives 0x0A 0xFF. A lone trailing digit would
// be dropped, but valor_valido has already required an even length.
std::string de_hex(std::string_view h) {
  std::string s;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2)
    s += static_cast<char>(valor_hex(h[i]) * 16 + valor_hex(h[i + 1]));
  return s;
}

// The stored shape is {nome, tipo, dados}. Strings are kept as text, both number types as JSON
// numbers, and binary or REG_NONE data as a hex string.
json valor_para_json(std::string_view nome, const ValorRegistro& v) {
  json j{{"nome", nome}, {"tipo", texto_do_tipo(v.tipo)}};
  switch (v.tipo) {
    case TipoValor::Sz:
    case TipoValor::ExpandSz: j["dados"] = v.texto; break;
    case TipoValor::Dword:
    case TipoValor::Qword: j["dados"] = v.numero; break;
    case TipoValor::Binario:
    case TipoValor::Nenhum: j["dados"] = para_hex(v.bytes); break;
  }
  return j;
}

// This assumes the value passed valor_valido, so at() and get<> find the fields and types they
// expect. A REG_NONE value is read as binary bytes and then retagged.
ValorRegistro valor_de_json(const json& j) {
  const std::string tipo = j.at("tipo").get<std::string>();
  if (tipo == "REG_SZ") return ValorRegistro::sz(j.at("dados").get<std::string>());
  if (tipo == "REG_EXPAND_SZ") return ValorRegistro::expand_sz(j.at("dados").get<std::string>());
  if (tipo == "REG_DWORD") return ValorRegistro::dword(j.at("dados").get<std::uint32_t>());
  if (tipo == "REG_QWORD") return ValorRegistro::qword(j.at("dados").get<std::uint64_t>());
  ValorRegistro v = ValorRegistro::binario(de_hex(j.at("dados").get<std::string>()));
  if (tipo == "REG_NONE") v.tipo = TipoValor::Nenhum;
  return v;
}

bool valor_valido(const json& v) {
  if (!v.is_object() || !v.contains("nome") || !v["nome"].is_string() || !v.contains("tipo") ||
      !v["tipo"].is_string() || !v.contains("dados"))
    return false;
  const std::string& tipo = v["tipo"].get_ref<const std::string&>();
  const json& d = v["dados"];
  if (tipo == "REG_SZ" || tipo == "REG_EXPAND_SZ") return d.is_string();
  // A DWORD must fit 32 bits, so 4294967296 is refused. This lets valor_de_json's get<uint32_t>
  // convert the number without losing any part of it.
  if (tipo == "REG_DWORD") return d.is_number_unsigned() && d.get<std::uint64_t>() <= UINT32_MAX;
  if (tipo == "REG_QWORD") return d.is_number_unsigned();
  if (tipo == "REG_BINARY" || tipo == "REG_NONE") {
    if (!d.is_string()) return false;
    const std::string& h = d.get_ref<const std::string&>();
    // Only lowercase hex digits are accepted; "0A" is refused.
    return h.size() % 2 == 0 && h.find_first_not_of("0123456789abcdef") == std::string::npos;
  }
  return false;
}

// A hive read from disk is checked whole once, so that no later step meets a value of
// the wrong shape (a damaged or hand-edited file is refused, never misread).
bool no_valido(const json& no, std::size_t nivel = 0) {
  // The level check caps the recursion at kNiveisDeChave + 1 calls deep. It complements the
  // bracket count done before parsing.
  if (nivel > kNiveisDeChave || !no.is_object() || !no.contains("nome") ||
      !no["nome"].is_string() || !no.contains("valores") || !no["valores"].is_array() ||
      !no.contains("subchaves") || !no["subchaves"].is_array())
    return false;
  for (const json& v : no["valores"])
    if (!valor_valido(v)) return false;
  for (const json& k : no["subchaves"])
    if (!no_valido(k, nivel + 1)) return false;
  return true;
}

json no_vazio(std::string_view nome) {
  return json{{"nome", nome}, {"valores", json::array()}, {"subchaves", json::array()}};
}

// This returns the first subkey whose name matches ignoring case. The pointer refers into the
// "subchaves" array, so a later push_back to that array invalidates it.
json* filho(json& no, std::string_view nome) {
  for (json& s : no["subchaves"])
    if (nomes_iguais(s["nome"].get_ref<const std::string&>(), nome)) return &s;
  return nullptr;
}

// Read-only lookup; an empty key returns the root itself.
const json* achar(const json& raiz, std::string_view chave) {
  const json* no = &raiz;
  for (auto seg : segmentos(chave)) {
    const json* prox = nullptr;
    for (const json& s : (*no)["subchaves"])
      if (nomes_iguais(s["nome"].get_ref<const std::string&>(), seg)) prox = &s;
    if (!prox) return nullptr;
    no = prox;
  }
  return no;
}

// Each missing segment is created with the spelling the caller gave, while existing keys keep
// their stored case. The pointer is taken from back() after the push_back, because adding to the
// array may move its elements.
json* achar_ou_criar(json& raiz, std::string_view chave) {
  json* no = &raiz;
  for (auto seg : segmentos(chave)) {
    json* prox = filho(*no, seg);
    if (!prox) {
      (*no)["subchaves"].push_back(no_vazio(seg));
      prox = &(*no)["subchaves"].back();
    }
    no = prox;
  }
  return no;
}

// A hive file held under its lock for one operation.
class Sessao {
 public:
  // Failures are stored in erro_ instead of being thrown, and callers check erro() before touching
  // dados(). A read with no registry folder yields an empty root and takes no lock. A write
  // creates the folder first, because the lock file lives inside it.
  Sessao(const fs::path& raiz, Colmeia c, bool escrita)
      : arquivo_(raiz / (std::string(nome_da_colmeia(c)) + ".json")), raiz_(raiz) {
    if (escrita) {
      if (auto r = criar_pastas(raiz); !r.ok()) {
        erro_ = r.erro();
        return;
      }
    } else if (!fs::exists(raiz)) {
      dados_ = no_vazio("");
      return;
    }
    fs::path trava = raiz / (std::string(nome_da_colmeia(c)) + ".trava");
    // Bounded: a process stopped while it holds the hive must not stall this one.
    auto bloqueio =
        bloquear_arquivo_ate(trava, escrita ? ModoBloqueio::Exclusivo : ModoBloqueio::Compartilhado,
                             kEsperaColmeia, kPassoEsperaColmeia);
    if (!bloqueio.ok()) {
      erro_ = bloqueio.erro();
      return;
    }
    bloqueio_ = std::move(*bloqueio);
    auto lido = ler_arquivo(arquivo_, kTetoColmeia);
    if (!lido.ok()) {
      // A hive file that does not exist yet is an empty hive and not an error. Any other read
      // error is kept as the session's error.
      if (lido.erro().codigo_windows != codigo::kArquivoNaoEncontrado) erro_ = lido.erro();
      dados_ = no_vazio("");
      return;
    }
    // Nesting is measured before parsing, so an over-deep file is never parsed at all. Parsing
    // without exceptions marks bad syntax as discarded; only running out of memory throws.
    const bool fundo_demais = aninhamento_excede(*lido, kAninhamentoMaximo);
    try {
      if (!fundo_demais) dados_ = json::parse(*lido, nullptr, false);
    } catch (const std::bad_alloc&) {
      erro_ = erro_de_errno(ENOMEM);
      return;
    }
    // A corrupt hive becomes an error naming the file. Every caller returns on that error, so a
    // write can never overwrite a file it could not read.
    if (fundo_demais || dados_.is_discarded() || !no_valido(dados_))
      erro_ = erro_descrito("registro corrompido: " + arquivo_.string());
  }
  Sessao(const Sessao&) = delete;
  Sessao& operator=(const Sessao&) = delete;

  const std::optional<ErroSo>& erro() const { return erro_; }
  json& dados() { return dados_; }

  // The hive is written indented with tabs, and non-ASCII text is written as is. Invalid UTF-8 is
  // replaced rather than making dump throw. The lock is still held here, since the Sessao lives
  // until its caller returns.
  ResultadoSo<void> salvar() {
    std::string bytes;
    try {
      bytes = dados_.dump(1, '\t', false, json::error_handler_t::replace);
    } catch (const std::bad_alloc&) {
      return erro_de_errno(ENOMEM);
    }
    return substituir_arquivo(arquivo_, bytes);
  }

 private:
  fs::path arquivo_;
  fs::path raiz_;
  std::optional<BloqueioDeArquivo> bloqueio_;  // held for the session's life
  json dados_;
  std::optional<ErroSo> erro_;
};

// XDG_DESKTOP_DIR wins; otherwise HOME/Desktop is used. Empty variables are treated as unset, and
// with neither set there is no answer.
std::optional<std::string> area_de_trabalho() {
  if (auto d = ler_variavel("XDG_DESKTOP_DIR"); d && !d->empty()) return d;
  if (auto h = ler_variavel("HOME"); h && !h->empty()) return (fs::path(*h) / "Desktop").string();
  return std::nullopt;
}

// This applies only to HKCU. The comparison goes segment by segment ignoring case, so extra
// separators or a different case still match kShellFolders.
bool e_shell_folders(Colmeia c, std::string_view chave) {
  if (c != Colmeia::HKCU) return false;
  auto a = segmentos(chave), b = segmentos(kShellFolders);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!nomes_iguais(a[i], b[i])) return false;
  return true;
}

utf8proc_int32_t proximo(std::string_view& s) {
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                            static_cast<utf8proc_ssize_t>(s.size()), &cp);
  if (n <= 0) {
    cp = static_cast<unsigned char>(s[0]) | 0x110000;  // invalid bytes compare as themselves
    n = 1;
  }
  s.remove_prefix(static_cast<std::size_t>(n));
  return cp;
}

}  // namespace

// Code points are compared one by one, and two match when equal or when they have the same
// uppercase form. Undecodable bytes, lifted above 0x10FFFF, match only the identical byte.
// Different lengths leave one string unfinished, giving false. For example, "desktop" and
// "DESKTOP" are equal.
bool nomes_iguais(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    utf8proc_int32_t x = proximo(a), y = proximo(b);
    if (x != y && (x > 0x10FFFF || y > 0x10FFFF || utf8proc_toupper(x) != utf8proc_toupper(y)))
      return false;
  }
  return a.empty() && b.empty();
}

void injetar_falha_registro(OpRegistro op, std::uint32_t codigo, unsigned vezes,
                            std::string trecho) {
  g_falhas.injetar(op, codigo, vezes, std::move(trecho));
}

void limpar_falhas_registro() { g_falhas.limpar(); }

unsigned falhas_registro_consumidas() { return g_falhas.consumidas(); }

Registro::Registro(fs::path raiz, bool hklm_gravavel)
    : raiz_(std::move(raiz)), hklm_gravavel_(hklm_gravavel) {}

// LIRNO_REGISTRO overrides everything. XDG_DATA_HOME is used only when it is an absolute path.
// Otherwise, with HOME=/home/u the root is /home/u/.local/share/lirno/registro; with no HOME it
// falls back to "/".
Registro Registro::do_usuario() {
  if (auto r = ler_variavel("LIRNO_REGISTRO"); r && !r->empty()) return Registro(*r);
  fs::path dados;
  if (auto x = ler_variavel("XDG_DATA_HOME"); x && !x->empty() && (*x)[0] == '/')
    dados = *x;
  else
    dados = fs::path(ler_variavel("HOME").value_or("/")) / ".local" / "share";
  return Registro(dados / "lirno" / "registro");
}

// Any error, such as a lock timeout or a corrupt hive, is answered as "does not exist".
bool Registro::chave_existe(Colmeia c, std::string_view chave) const {
  auto r = consultar_chave(c, chave);
  return r.ok() && *r;
}

ResultadoSo<bool> Registro::consultar_chave(Colmeia c, std::string_view chave) const {
  // The Shell Folders key always exists, even with no hive file, which matches ler_valor always
  // being able to supply its Desktop value.
  if (e_shell_folders(c, chave)) return true;
  Sessao s(raiz_, c, false);
  if (s.erro()) return *s.erro();
  return achar(s.dados(), chave) != nullptr;
}

ResultadoSo<ValorRegistro> Registro::ler_valor(Colmeia c, std::string_view chave,
                                               std::string_view nome) const {
  Sessao s(raiz_, c, false);
  if (s.erro()) return *s.erro();
  // A stored value is searched first, so a Desktop written to the hive overrides the XDG answer
  // below.
  if (const json* no = achar(s.dados(), chave)) {
    for (const json& v : (*no)["valores"])
      if (nomes_iguais(v["nome"].get_ref<const std::string&>(), nome)) return valor_de_json(v);
  }
  // Windows always has a desktop folder; here it is the XDG one unless the hive says otherwise.
  if (e_shell_folders(c, chave) && nomes_iguais(nome, "Desktop"))
    if (auto d = area_de_trabalho()) return ValorRegistro::sz(*d);
  return nao_encontrado();
}

ResultadoSo<std::vector<std::pair<std::string, ValorRegistro>>> Registro::valores(
    Colmeia c, std::string_view chave) const {
  Sessao s(raiz_, c, false);
  if (s.erro()) return *s.erro();
  const json* no = achar(s.dados(), chave);
  if (!no) return nao_encontrado();
  std::vector<std::pair<std::string, ValorRegistro>> r;
  for (const json& v : (*no)["valores"])
    r.emplace_back(v["nome"].get<std::string>(), valor_de_json(v));
  return r;
}

ResultadoSo<std::vector<std::string>> Registro::subchaves(Colmeia c, std::string_view chave) const {
  Sessao s(raiz_, c, false);
  if (s.erro()) return *s.erro();
  const json* no = achar(s.dados(), chave);
  if (!no) return nao_encontrado();
  std::vector<std::string> r;
  for (const json& k : (*no)["subchaves"]) r.push_back(k["nome"].get<std::string>());
  return r;
}

ResultadoSo<void> Registro::criar_chave(Colmeia c, std::string_view chave) {
  // A read-only HKLM is refused before the key limits, injected failures and the lock are
  // considered.
  if (c == Colmeia::HKLM && !hklm_gravavel_) return acesso_negado();
  if (!chave_dentro_dos_limites(chave)) return parametro_invalido();
  if (auto f = falha_injetada(OpRegistro::CriarChave, chave)) return *f;
  Sessao s(raiz_, c, true);
  if (s.erro()) return *s.erro();
  // When the key already exists nothing is saved, so the file and its times stay unchanged.
  if (achar(s.dados(), chave)) return {};
  achar_ou_criar(s.dados(), chave);
  return s.salvar();
}

ResultadoSo<void> Registro::escrever_valor(Colmeia c, std::string_view chave, std::string_view nome,
                                           const ValorRegistro& valor) {
  if (c == Colmeia::HKLM && !hklm_gravavel_) return acesso_negado();
  if (!chave_dentro_dos_limites(chave)) return parametro_invalido();
  if (auto f = falha_injetada(OpRegistro::EscreverValor, chave, nome)) return *f;
  Sessao s(raiz_, c, true);
  if (s.erro()) return *s.erro();
  // Writing a value also creates any missing keys on its path.
  json& lista = (*achar_ou_criar(s.dados(), chave))["valores"];
  bool trocado = false;
  for (json& v : lista)
    if (nomes_iguais(v["nome"].get_ref<const std::string&>(), nome)) {
      // The stored name keeps the case it was first written with, as on Windows.
      v = valor_para_json(v["nome"].get<std::string>(), valor);
      trocado = true;
      break;
    }
  if (!trocado) lista.push_back(valor_para_json(nome, valor));
  return s.salvar();
}

ResultadoSo<void> Registro::apagar_valor(Colmeia c, std::string_view chave, std::string_view nome) {
  if (c == Colmeia::HKLM && !hklm_gravavel_) return acesso_negado();
  if (auto f = falha_injetada(OpRegistro::ApagarValor, chave, nome)) return *f;
  Sessao s(raiz_, c, true);
  if (s.erro()) return *s.erro();
  // achar has only a const form; the node it returns belongs to s.dados(), which this session may
  // change.
  json* no = const_cast<json*>(achar(s.dados(), chave));
  if (!no) return nao_encontrado();
  json& lista = (*no)["valores"];
  for (auto it = lista.begin(); it != lista.end(); ++it)
    if (nomes_iguais((*it)["nome"].get_ref<const std::string&>(), nome)) {
      // The function returns right after erase, so the invalidated iterator is never used again.
      lista.erase(it);
      return s.salvar();
    }
  return nao_encontrado();
}

ResultadoSo<void> Registro::apagar_arvore(Colmeia c, std::string_view chave) {
  if (c == Colmeia::HKLM && !hklm_gravavel_) return acesso_negado();
  if (auto f = falha_injetada(OpRegistro::ApagarArvore, chave)) return *f;
  Sessao s(raiz_, c, true);
  if (s.erro()) return *s.erro();
  auto segs = segmentos(chave);
  if (segs.empty()) return acesso_negado();  // the hive's root is never deleted
  json* pai = &s.dados();
  // The walk stops at the parent of the last segment. For "A\\B\\C" it walks A then B, and C is
  // then removed from B's subkeys together with its whole subtree.
  for (std::size_t i = 0; i + 1 < segs.size(); ++i) {
    pai = filho(*pai, segs[i]);
    if (!pai) return nao_encontrado();
  }
  json& lista = (*pai)["subchaves"];
  for (auto it = lista.begin(); it != lista.end(); ++it)
    if (nomes_iguais((*it)["nome"].get_ref<const std::string&>(), segs.back())) {
      lista.erase(it);
      return s.salvar();
    }
  return nao_encontrado();
}

}  // namespace lirno::plataforma
