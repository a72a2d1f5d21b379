// Registering, checking and removing an app's file associations.
//
// The registration is read back first and left alone when current, since every operation
// re-applies it and a notification makes the shell reload all its association data. When
// anything differs, the old registration is removed and the whole one written again in a
// fixed order. The RegisteredApplications and OpenWithProgids values, which the read-back
// checks, are written last, so a registration cut short by a failure never reads as
// current and the next call starts over.
#include "nucleo/apps/associacoes.hpp"

#include <algorithm>

#include "nucleo/apps/nome_no_registro.hpp"
#include "nucleo/apps/rotinas_registro.hpp"
#include "nucleo/base/texto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/shell.hpp"

namespace lirno::apps {

namespace fs = std::filesystem;
namespace ch = plataforma::chave;
using plataforma::Colmeia;
using plataforma::Registro;
using plataforma::ValorRegistro;

namespace {

// Used twice: as the generic ProgID's suffix and as the friendly name of a type without its own
// name. For registry name "N", the generic ProgID is "N.Arquivo".
constexpr std::string_view kSufixoGenerico = "Arquivo";

// Type keys become part of ProgID key names, so only ASCII letters and digits pass. Accented
// letters and punctuation are refused.
bool alfanumerico_ascii(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether another app's executable has the same file name, by the platform's name comparison. The
// Applications key is named by file name alone, so such apps share one key.
bool partilhado(std::string_view executavel, const std::vector<std::string>& outros) {
  return std::any_of(outros.begin(), outros.end(),
                     [&](const std::string& o) { return plataforma::nomes_iguais(o, executavel); });
}

// Everything one registration writes, derived once.
struct Registracao {
  std::string n;          // registry name
  std::string d;          // display name
  std::string x;          // executable file name
  std::string c;          // open command
  std::string i;          // default icon
  std::string k;          // association key
  std::string aplicacao;  // Software\Classes\Applications\X
  std::string generico;   // generic ProgID
  struct Tipo {
    std::string progid;
    std::string nome_amigavel;
    std::string icone;
    // Points into the caller's TipoArquivo vector, so a Registracao must not outlive the `tipos`
    // given to montar.
    const std::vector<std::string>* extensoes;
  };
  std::vector<Tipo> tipos;
  std::vector<std::string> extensoes;  // of every type, sorted
  // When true, the Applications key is only checked for existence and is written only if it is
  // missing.
  bool partilhado = false;
};

// Refuses an empty list, a type with no extensions, an empty or non-alphanumeric key, an extension
// that is not allowed or appears twice across all types, and two equal keys. Types "Doc" and "doc"
// fail together.
bool tipos_validos(const std::vector<TipoArquivo>& tipos) {
  if (tipos.empty()) return false;
  // Views into `tipos`, collected across all types, so duplicates are found between types and not
  // only within one.
  std::vector<std::string_view> vistas, progids;
  for (const TipoArquivo& t : tipos) {
    if (t.extensoes.empty() || t.chave.empty() ||
        !std::all_of(t.chave.begin(), t.chave.end(), alfanumerico_ascii))
      return false;
    for (const std::string& e : t.extensoes) {
      // An extension in two types would name two ProgIDs in one value: never current.
      if (!extensao_permitida(e) || std::find(vistas.begin(), vistas.end(), e) != vistas.end())
        return false;
      vistas.push_back(e);
    }
    // Two types on one ProgID key (names compare case-insensitively) would overwrite each
    // other and never read back as current.
    for (std::string_view p : progids)
      if (plataforma::nomes_iguais(p, t.chave)) return false;
    progids.push_back(t.chave);
  }
  return true;
}

// Quoting keeps a path with spaces as one argument. "C:\A B\x.exe" with "%1" gives "\"C:\A
// B\x.exe\" \"%1\"".
std::string texto_entre_aspas(std::string_view t) { return "\"" + std::string(t) + "\""; }

// Derives every name and value from the inputs. Registry name "N", type key "Doc" and display name
// "D" give ProgID "N.Doc", generic ProgID "N.Arquivo" and friendly name "Arquivo (D)" when the
// type has no name.
Registracao montar(std::string n, std::string_view marca, std::string_view nome,
                   const fs::path& executavel, const std::vector<TipoArquivo>& tipos,
                   const std::vector<std::string>& outros) {
  Registracao r;
  r.n = std::move(n);
  r.d = nome_exibido(nome, marca);
  const std::string e = operacao::texto_do_caminho(executavel);
  r.x = executavel.filename().string();
  r.c = texto_entre_aspas(e) + " " + texto_entre_aspas("%1");
  // The executable path followed by ",0", the first icon in the file.
  r.i = texto_entre_aspas(e) + ",0";
  r.k = std::string(ch::kAssociacoes) + r.n;
  r.aplicacao = std::string(ch::kAplicacoes) + r.x;
  r.generico = r.n + "." + std::string(kSufixoGenerico);
  // Computed against other apps' file names, so the read-back and the writes treat a shared
  // Applications key alike.
  r.partilhado = partilhado(r.x, outros);
  for (const TipoArquivo& t : tipos) {
    Registracao::Tipo rt;
    rt.progid = r.n + "." + t.chave;
    rt.nome_amigavel = t.nome.value_or(std::string(kSufixoGenerico)) + " (" + r.d + ")";
    // A type's own icon path is used as it is, with no quotes or index. Otherwise the type takes
    // the executable's icon.
    rt.icone = t.icone ? operacao::texto_do_caminho(*t.icone) : r.i;
    rt.extensoes = &t.extensoes;
    r.tipos.push_back(std::move(rt));
    r.extensoes.insert(r.extensoes.end(), t.extensoes.begin(), t.extensoes.end());
  }
  // One sorted list covering every type's extensions. tipos_validos has already ensured it holds
  // no duplicates.
  std::sort(r.extensoes.begin(), r.extensoes.end());
  return r;
}

// The OpenWithProgids subkey under the extension's class key. ProgIDs are listed there as value
// names, not as data.
std::string chave_abrir_com(std::string_view extensao) {
  return juntar_chave(juntar_chave(ch::kClasses, extensao), ch::kAbrirComProgids);
}

// A missing or unreadable value counts as a difference, so a partly removed registration is never
// current.
bool texto_igual(const Registro& reg, std::string_view chave, std::string_view nome,
                 std::string_view esperado) {
  auto v = ler_texto(reg, chave, nome);
  return v && *v == esperado;
}

// The read-back, in the order of the checks; the first difference ends it.
bool atual(const Registro& reg, const Registracao& r) {
  const std::string fa = juntar_chave(r.k, ch::kAssociacoesDeArquivo);
  // The Executavel value is written before FileAssociations and RegisteredApplications. Checking
  // it first ends the read-back early after most failed writes.
  if (!texto_igual(reg, r.k, "Executavel", r.x)) return false;
  // A shared Applications key holds whichever app wrote it first; it only has to exist.
  if (r.partilhado ? !reg.chave_existe(Colmeia::HKCU, r.aplicacao)
                   : !texto_igual(reg, juntar_chave(r.aplicacao, ch::kComandoAbrir), "", r.c))
    return false;
  // The generic ProgID must carry this executable's open command and icon. A moved executable
  // changes both.
  const std::string generico = juntar_chave(ch::kClasses, r.generico);
  if (!texto_igual(reg, juntar_chave(generico, ch::kComandoAbrir), "", r.c) ||
      !texto_igual(reg, juntar_chave(generico, ch::kIconePadrao), "", r.i))
    return false;
  for (const Registracao::Tipo& t : r.tipos) {
    const std::string progid = juntar_chave(ch::kClasses, t.progid);
    if (!texto_igual(reg, juntar_chave(progid, ch::kComandoAbrir), "", r.c) ||
        !texto_igual(reg, juntar_chave(progid, ch::kIconePadrao), "", t.icone) ||
        !texto_igual(reg, progid, "FriendlyTypeName", t.nome_amigavel))
      return false;
    for (const std::string& e : *t.extensoes) {
      // Other apps' ProgIDs may also be listed under the extension. Only this type's ProgID has to
      // be among them.
      auto nomes = nomes_de_valores(reg, chave_abrir_com(e));
      if (!nomes || !std::binary_search(nomes->begin(), nomes->end(), t.progid)) return false;
      // FileAssociations must map each extension to the ProgID of the type that owns it.
      if (!texto_igual(reg, fa, e, t.progid)) return false;
    }
  }
  // FileAssociations must name the same extensions as r.extensoes, so an extension dropped from
  // the types forces a rewrite.
  if (!nomes_iguais(reg, fa, r.extensoes)) return false;
  if (!r.partilhado &&
      !nomes_iguais(reg, juntar_chave(r.aplicacao, ch::kTiposSuportados), r.extensoes))
    return false;
  // The RegisteredApplications value named after the registry name must point at this app's
  // Capabilities key.
  return texto_igual(reg, ch::kAplicacoesRegistradas, r.n, juntar_chave(r.k, ch::kCapacidades));
}

Resultado<void> escrever(Registro& reg, const Registracao& r) {
  // A shared Applications key is left to the app that wrote it, unless it is missing.
  if (!r.partilhado || !reg.chave_existe(Colmeia::HKCU, r.aplicacao)) {
    if (auto w = gravar_texto(reg, r.aplicacao, "FriendlyAppName", r.d); !w.ok()) return w;
    if (auto w = gravar_texto(reg, juntar_chave(r.aplicacao, ch::kIconePadrao), "", r.i); !w.ok())
      return w;
    if (auto w = gravar_texto(reg, juntar_chave(r.aplicacao, ch::kComandoAbrir), "", r.c); !w.ok())
      return w;
    const std::string suportados = juntar_chave(r.aplicacao, ch::kTiposSuportados);
    // SupportedTypes holds each extension as a value name with empty data.
    for (const Registracao::Tipo& t : r.tipos)
      for (const std::string& e : *t.extensoes)
        if (auto w = gravar_texto(reg, suportados, e, ""); !w.ok()) return w;
  }
  // The generic ProgID's friendly name has the same form as that of a type without a name:
  // "Arquivo (D)".
  const std::string amigavel_generico = std::string(kSufixoGenerico) + " (" + r.d + ")";
  if (auto w = gravar_progid(reg, r.generico, amigavel_generico, r.i, r.c); !w.ok()) return w;
  for (const Registracao::Tipo& t : r.tipos)
    if (auto w = gravar_progid(reg, t.progid, t.nome_amigavel, t.icone, r.c); !w.ok()) return w;
  // Written into the association key before Capabilities and FileAssociations, since atual checks
  // it first.
  if (auto w = gravar_texto(reg, r.k, "Executavel", r.x); !w.ok()) return w;
  const std::string capacidades = juntar_chave(r.k, ch::kCapacidades);
  if (auto w = gravar_texto(reg, capacidades, "ApplicationName", r.d); !w.ok()) return w;
  if (auto w = gravar_texto(reg, capacidades, "ApplicationDescription", r.d + ", da Lirno");
      !w.ok())
    return w;
  const std::string fa = juntar_chave(r.k, ch::kAssociacoesDeArquivo);
  for (const Registracao::Tipo& t : r.tipos)
    for (const std::string& e : *t.extensoes)
      if (auto w = gravar_texto(reg, fa, e, t.progid); !w.ok()) return w;
  if (auto w = gravar_texto(reg, ch::kAplicacoesRegistradas, r.n, capacidades); !w.ok()) return w;
  for (const Registracao::Tipo& t : r.tipos)
    for (const std::string& e : *t.extensoes) {
      // An empty value named after the ProgID. escrever_valor's error is converted by erro_de_io
      // into this function's error type.
      auto w =
          reg.escrever_valor(Colmeia::HKCU, chave_abrir_com(e), t.progid, ValorRegistro::nenhum());
      if (!w.ok()) return erro_de_io(w.erro());
    }
  return {};
}

// Removal of a registration; whether it existed. Inside a rewrite the shell is told once,
// after the writes, not once more for the removal before them.
Resultado<bool> remover(Registro& registro, const std::string& n,
                        const std::vector<std::string>& executaveis_de_outros) {
  // Only ProgIDs that start with "n." are deleted. A ProgID of another app listed in this app's
  // FileAssociations is left alone.
  const std::string k = std::string(ch::kAssociacoes) + n;
  const std::string prefixo = n + ".";
  // The generic ProgID is deleted even when the association key no longer exists.
  std::vector<std::string> progids{prefixo + std::string(kSufixoGenerico)};

  const bool existia = registro.chave_existe(Colmeia::HKCU, k);
  if (existia) {
    // Only ProgIDs named by this app's own FileAssociations, and only in its name space.
    auto valores = registro.valores(Colmeia::HKCU, juntar_chave(k, ch::kAssociacoesDeArquivo));
    // When FileAssociations cannot be listed, only the generic ProgID and the association key are
    // removed.
    if (valores.ok()) {
      for (const auto& [extensao, valor] : *valores) {
        if (valor.tipo != plataforma::TipoValor::Sz &&
            valor.tipo != plataforma::TipoValor::ExpandSz)
          continue;
        const std::string& progid = valor.texto;
        // A ProgID containing a backslash would reach below the Classes key when joined onto it,
        // so it is skipped along with foreign and non-string values.
        if (!extensao_permitida(extensao) || !progid.starts_with(prefixo) ||
            progid.find('\\') != std::string::npos)
          continue;
        (void)registro.apagar_valor(Colmeia::HKCU, chave_abrir_com(extensao), progid);
        // Several extensions usually name the same ProgID, and each tree is deleted once.
        if (std::find(progids.begin(), progids.end(), progid) == progids.end())
          progids.push_back(progid);
      }
    }
    // The file name comes from the registry, so it must pass executavel_seguro and belong to no
    // other app before its Applications tree is deleted.
    if (auto x = ler_texto(registro, k, "Executavel");
        x && executavel_seguro(*x) && !partilhado(*x, executaveis_de_outros))
      if (auto r = apagar_arvore(registro, std::string(ch::kAplicacoes) + *x); !r.ok())
        return std::move(r).erro();
  }
  for (const std::string& progid : progids)
    if (auto r = apagar_arvore(registro, juntar_chave(ch::kClasses, progid)); !r.ok())
      return std::move(r).erro();
  // A failure to delete a tree ends the removal with that error. The two value deletions are best
  // effort.
  if (auto r = apagar_arvore(registro, k); !r.ok()) return std::move(r).erro();
  (void)registro.apagar_valor(Colmeia::HKCU, ch::kAplicacoesRegistradas, n);
  // Reports whether the association key existed, so remover_associacoes notifies only then.
  return existia;
}

}  // namespace

// An extension is 1 to 16 bytes: a leading dot, then lowercase ASCII letters or digits, and it
// must be in EXTENSOES_PERMITIDAS. ".TXT" fails on case before the list is consulted.
bool extensao_permitida(std::string_view e) {
  if (e.size() < 1 || e.size() > 16 || e[0] != '.') return false;
  if (!std::all_of(e.begin() + 1, e.end(),
                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }))
    return false;
  return std::find(EXTENSOES_PERMITIDAS.begin(), EXTENSOES_PERMITIDAS.end(), e) !=
         EXTENSOES_PERMITIDAS.end();
}

// Finds C0 control bytes, DEL and the C1 controls in their UTF-8 form. "a\x7Fb" and "a\xC2\x85b"
// both return true.
bool tem_controle(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (b == 0xC2 && i + 1 < t.size()) {
      const auto c = static_cast<unsigned char>(t[i + 1]);
      if (c >= 0x80 && c <= 0x9F) return true;
    }
  }
  return false;
}

bool executavel_seguro(std::string_view nome) {
  if (nome.size() > 64) return false;
  const std::string baixo = minusculas(nome);
  if (baixo.size() < 4 || !baixo.ends_with(".exe")) return false;
  if (tem_controle(nome)) return false;
  return nome.find_first_of("\\/:*?\"<>|%") == std::string_view::npos;
}

// Only apps that open are counted, and `id` itself is skipped. Only file names are compared, built
// with an empty folder.
std::vector<std::string> executaveis_de_outros_apps(
    const std::map<std::string, operacao::Instalado>& instalados, std::string_view id) {
  std::vector<std::string> nomes;
  for (const auto& [outro, instalado] : instalados)
    if (outro != id && instalado.abre)
      nomes.push_back(operacao::executavel_na_versao({}, instalado.executavel).filename().string());
  return nomes;
}

// Everything is checked before the registry is touched. A registration that is already current
// returns without sending the shell a notification.
Resultado<void> registrar_associacoes(Registro& registro, std::string_view marca,
                                      std::string_view id, std::string_view nome,
                                      const fs::path& executavel,
                                      const std::vector<TipoArquivo>& tipos,
                                      const std::vector<std::string>& executaveis_de_outros) {
  // An id or brand that yields no registry name is refused with Sistema, and nothing is written.
  auto n = nome_no_registro(id, marca);
  if (!n) return Erro(TipoErro::Sistema, std::string(kTextoIdInseguro));
  if (!executavel.has_filename() || !executavel_seguro(executavel.filename().string()))
    return Erro(TipoErro::Sistema, std::string(kTextoExecutavelInseguro));
  if (!tipos_validos(tipos)) return Erro(TipoErro::Sistema, std::string(kTextoTipoInvalido));

  const Registracao r =
      montar(std::move(*n), marca, nome, executavel, tipos, executaveis_de_outros);
  if (atual(registro, r)) return {};
  // A failed removal stops before any write, which leaves the old registration as it was or partly
  // removed.
  if (auto rm = remover(registro, r.n, executaveis_de_outros); !rm.ok())
    return std::move(rm).erro();
  if (auto w = escrever(registro, r); !w.ok()) return w;
  plataforma::notificar_mudanca_de_associacoes();
  return {};
}

// The shell is notified only when the association key existed, so removing an app that never
// registered stays silent.
Resultado<void> remover_associacoes(Registro& registro, std::string_view marca, std::string_view id,
                                    const std::vector<std::string>& executaveis_de_outros) {
  auto n = nome_no_registro(id, marca);
  if (!n) return Erro(TipoErro::Sistema, std::string(kTextoIdInseguro));
  auto existia = remover(registro, *n, executaveis_de_outros);
  if (!existia.ok()) return std::move(existia).erro();
  if (*existia) plataforma::notificar_mudanca_de_associacoes();
  return {};
}

// Best-effort deletion driven by the given types and executable instead of the registry's
// FileAssociations, so it still works when the association key is gone. Every failure is ignored.
void apagar_registracao(Registro& registro, std::string_view marca, std::string_view id,
                        const fs::path& executavel, const std::vector<TipoArquivo>& tipos,
                        const std::vector<std::string>& executaveis_de_outros) {
  auto n = nome_no_registro(id, marca);
  // Types the registration refuses were never written.
  if (!n || !tipos_validos(tipos)) return;
  const std::string k = std::string(ch::kAssociacoes) + *n;
  // Read before anything is deleted, so the notification at the end depends on the state at entry.
  const bool existia = registro.chave_existe(Colmeia::HKCU, k);
  std::vector<std::string> progids{*n + "." + std::string(kSufixoGenerico)};
  for (const TipoArquivo& t : tipos) {
    const std::string progid = *n + "." + t.chave;
    for (const std::string& e : t.extensoes)
      (void)registro.apagar_valor(Colmeia::HKCU, chave_abrir_com(e), progid);
    progids.push_back(progid);
  }
  for (const std::string& progid : progids)
    (void)apagar_arvore(registro, juntar_chave(ch::kClasses, progid));
  // The file name is taken from the argument path and gets the same safety and sharing checks that
  // remover applies.
  if (const std::string x = executavel.filename().string();
      executavel_seguro(x) && !partilhado(x, executaveis_de_outros))
    (void)apagar_arvore(registro, std::string(ch::kAplicacoes) + x);
  (void)apagar_arvore(registro, k);
  (void)registro.apagar_valor(Colmeia::HKCU, ch::kAplicacoesRegistradas, *n);
  if (existia) plataforma::notificar_mudanca_de_associacoes();
}

}  // namespace lirno::apps
