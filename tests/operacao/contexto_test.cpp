// Tests: the operation context and saved-catalog loading.
#include "nucleo/operacao/contexto.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"
#include "tests/apoio/servico_teste.hpp"

namespace lirno::operacao {
namespace {

namespace fs = std::filesystem;
using teste::Json;
using teste::kDia;
using teste::kEmitido;

// A context whose catalog was accepted at kEmitido + 1h, then read at `agora`.
struct Caso {
  const char* nome;
  // Edits the test catalog before it is signed.
  std::function<void(Json&)> catalogo;
  bool delegado = false;
  // The reading time, in the same seconds as kEmitido.
  std::uint64_t agora = kEmitido + 3600;
  std::string versao_launcher = "1.0.0";
  std::optional<TipoErro> erro;  // none: usable
};

// A read 8 days after issue is expired. A clock 2 days before issue is anomalous, while 23 hours
// before issue is still accepted. A running version such as "1.0" that is not three numbers fails
// the minimum-version check, and a delegated catalog skips that check entirely.
TEST(Contexto, CatalogoUtilizavel) {
  const auto nada = [](Json&) {};
  const auto minima_alta = [](Json& c) {
    c["launcher"]["versao"] = "2.0.0";
    c["launcher"]["versao_minima"] = "1.5.0";
  };
  const std::vector<Caso> casos = {
      {"valido", nada, false, kEmitido + 3600, "1.0.0", std::nullopt},
      {"vencido", nada, false, kEmitido + 8 * kDia, "1.0.0", TipoErro::CatalogoNaoValido},
      {"relogio dois dias atras", nada, false, kEmitido - 2 * kDia, "1.0.0",
       TipoErro::RelogioAnomalo},
      {"relogio 23 horas atras", nada, false, kEmitido - 23 * 3600, "1.0.0", std::nullopt},
      {"launcher abaixo do minimo", minima_alta, false, kEmitido + 3600, "1.0.0",
       TipoErro::LauncherAbaixoDoMinimo},
      {"delegado ignora o minimo do launcher", minima_alta, true, kEmitido + 3600, "1.0.0",
       std::nullopt},
      {"versao em execucao invalida", nada, false, kEmitido + 3600, "1.0",
       TipoErro::LauncherAbaixoDoMinimo},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::ServicoDeTeste t;
    Json cat = teste::catalogo_de_teste();
    c.catalogo(cat);
    // The catalog is first accepted and saved by visao(true). Only after that are the launcher
    // version and clock changed, so only the later context read sees them.
    t.servir(c.delegado ? teste::assinado_por_delegacao(cat) : teste::assinado_pela_raiz(cat));
    ASSERT_EQ(t.servico().visao(true)->status, "valido");
    t.configuracao().versao = c.versao_launcher;
    t.relogio(c.agora);
    auto ctx = abrir_contexto(t.configuracao(), t.servico().recursos());
    ASSERT_TRUE(ctx.ok());
    (void)carregar_catalogo_salvo(*ctx);
    ASSERT_TRUE(ctx->catalogo.has_value());
    EXPECT_EQ(ctx->delegado, c.delegado);
    auto r = catalogo_utilizavel(*ctx);
    if (!c.erro) {
      EXPECT_TRUE(r.ok()) << texto_de_exibicao(r.erro());
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.erro().tipo, *c.erro) << texto_de_exibicao(r.erro());
    }
  }
}

// With nothing ever served, the state folder holds no catalog. Loading reports a network error,
// the usability check reports the no-catalog error, and app lookups return null.
TEST(Contexto, SemCatalogoGuardado) {
  teste::ServicoDeTeste t;
  auto ctx = abrir_contexto(t.configuracao(), t.servico().recursos());
  ASSERT_TRUE(ctx.ok());
  auto r = carregar_catalogo_salvo(*ctx);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro(), Erro(TipoErro::Rede, "sem catálogo guardado"));
  EXPECT_EQ(catalogo_utilizavel(*ctx).erro(), Erro::sem_catalogo());
  EXPECT_EQ(buscar_app(*ctx, "editor"), nullptr);
}

// The saved signature files are read as text: bytes that are not UTF-8 count as missing.
TEST(Contexto, AssinaturaGuardadaQueNaoETexto) {
  struct CasoTexto {
    const char* nome;
    bool delegado;
    const char* arquivo;
    std::function<bool(const Erro&)> esperado;
  };
  const std::vector<CasoTexto> casos = {
      {"assinatura do catalogo", false, "catalogo-ultimo.json.minisig",
       [](const Erro& e) { return e == Erro(TipoErro::Rede, "sem catálogo guardado"); }},
      {"assinatura do certificado", true, "catalogo-ultimo.json.cert.minisig",
       [](const Erro& e) {
         // For a delegated catalog, a bad certificate signature is not treated as missing. It is
         // reported as an invalid catalog, with a message that starts with "assinatura: ".
         return e.tipo == TipoErro::CatalogoInvalido && e.texto.starts_with("assinatura: ");
       }},
  };
  for (const CasoTexto& c : casos) {
    SCOPED_TRACE(c.nome);
    teste::ServicoDeTeste t;
    const Json cat = teste::catalogo_de_teste();
    t.servir(c.delegado ? teste::assinado_por_delegacao(cat) : teste::assinado_pela_raiz(cat));
    ASSERT_EQ(t.servico().visao(true)->status, "valido");
    // The saved file is rewritten with one extra byte appended, which makes it invalid text.
    teste::gravar(t.pasta_estado() / c.arquivo, t.ler_estado(c.arquivo) + "\xff");
    auto ctx = abrir_contexto(t.configuracao(), t.servico().recursos());
    ASSERT_TRUE(ctx.ok());
    auto r = carregar_catalogo_salvo(*ctx);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(c.esperado(r.erro())) << texto_de_exibicao(r.erro());
    EXPECT_FALSE(ctx->catalogo.has_value());
  }
}

// A saved file that is not a regular file counts as missing, at once.
TEST(Contexto, CatalogoGuardadoQueNaoEArquivoComum) {
  // Each entry replaces the saved catalog with something that is not a regular file: a FIFO, or a
  // symlink to /dev/zero.
  const std::function<void(const fs::path&)> trocas[] = {
      [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
      [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
  };
  for (const auto& trocar : trocas) {
    teste::ServicoDeTeste t;
    t.servir(teste::assinado_pela_raiz(teste::catalogo_de_teste()));
    ASSERT_EQ(t.servico().visao(true)->status, "valido");
    const fs::path salvo = t.pasta_estado() / "catalogo-ultimo.json";
    fs::remove(salvo);
    trocar(salvo);
    auto ctx = abrir_contexto(t.configuracao(), t.servico().recursos());
    ASSERT_TRUE(ctx.ok());
    auto r = carregar_catalogo_salvo(*ctx);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), Erro(TipoErro::Rede, "sem catálogo guardado"));
  }
}

// A failed read of "estado.json" makes the view fail with "arquivo-em-uso", and the file keeps its
// bytes. An unreadable state is not replaced by a fresh one.
TEST(Contexto, EstadoIlegivelNaoViraEstadoVazio) {
  teste::ServicoDeTeste t;
  t.servir(teste::assinado_pela_raiz(teste::catalogo_de_teste()));
  ASSERT_TRUE(t.servico().visao(true).ok());
  const std::string antes = t.ler_estado("estado.json");
  plataforma::injetar_falha(plataforma::OpArquivo::Ler, 5, 1, "estado.json");
  auto v = t.servico().visao(true);
  plataforma::limpar_falhas();
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.erro().codigo, "arquivo-em-uso");
  EXPECT_EQ(t.ler_estado("estado.json"), antes);
}

// An acceptance stopped after saving the state, with `movidos` (a bit per file: catalog,
// signature, certificate, its signature) already under their own names and the others
// still under the incoming names, in any combination a power cut could keep.
TEST(Contexto, CatalogoComTrocaInterrompida) {
  // The suffix order matches the bits of movidos. Bit 0 is the catalog, bit 1 its signature, bit 2
  // the certificate and bit 3 the certificate's signature. For example, movidos 3 means the
  // catalog and its signature were moved, while both certificate files are still pending.
  const std::vector<std::string> sufixos = {"", ".minisig", ".cert", ".cert.minisig"};
  struct CasoTroca {
    const char* nome;
    bool novo_delegado;
    bool estado_gravado;  // the state records the new catalog
    unsigned movidos;
    std::uint64_t esperado;  // 0: no catalog
    bool catalogo_em_vigor_perdido = false;
  };
  std::vector<CasoTroca> casos;
  // A delegated new set has all four files, so all 16 combinations apply, and each must yield
  // catalog 11.
  for (unsigned m = 0; m < 16; ++m) casos.push_back({"delegado", true, true, m, 11});
  // A root-signed set has no certificate files, so bits 2 and 3 change nothing. Cases 0 and 3
  // cover none moved and both moved.
  for (unsigned m : {0u, 3u}) casos.push_back({"pela raiz sobre delegado", false, true, m, 11});
  // When the state was not yet saved, the catalog already in use, number 10, is kept whatever the
  // incoming files say.
  casos.push_back({"estado ainda sem o novo", true, false, 0, 10});
  casos.push_back({"estado ainda sem o novo, pela raiz", false, false, 0, 10});
  // An incoming set the state does not record is never taken, not even for want of another.
  casos.push_back({"estado sem o novo e catalogo em vigor perdido", true, false, 0, 0, true});
  // A single service serves catalog 10, delegated under certificate serial 3. Each case rebuilds
  // its state from this.
  teste::ServicoDeTeste t;
  t.servir(
      teste::assinado_por_delegacao(teste::catalogo_de_teste(10), teste::certificado_de_teste(3)));
  // One case; an assertion that fails ends only its case.
  auto conferir = [&](const CasoTroca& c) {
    // Wiping the folder and accepting again restores catalog 10 and its state before each case.
    fs::remove_all(t.pasta_estado());
    ASSERT_EQ(t.servico().visao(true)->status, "valido");
    const Json cat = teste::catalogo_de_teste(11, kEmitido + 60);
    const teste::CatalogoAssinado novo =
        c.novo_delegado ? teste::assinado_por_delegacao(cat, teste::certificado_de_teste(4))
                        : teste::assinado_pela_raiz(cat);
    const std::vector<std::optional<std::string>> arquivos = {
        novo.catalogo, novo.assinatura, novo.certificado, novo.assinatura_certificado};
    for (std::size_t i = 0; i < sufixos.size(); ++i) {
      // Absent files are skipped: a root-signed set has no certificate or certificate signature.
      if (!arquivos[i]) continue;
      const bool movido = c.movidos & (1u << i);
      teste::gravar(t.pasta_estado() /
                        ((movido ? "catalogo-ultimo.json" : "catalogo-pendente.json") + sufixos[i]),
                    *arquivos[i]);
    }
    if (c.catalogo_em_vigor_perdido) fs::remove(t.pasta_estado() / "catalogo-ultimo.json");
    // This writes what a finished acceptance saves: number 11, the new catalog's SHA-256, the
    // clock anchor, and, for a delegated set, certificate serial 4.
    if (c.estado_gravado) {
      bool recuperado = false;
      auto e = carregar_estado(t.pasta_estado(), recuperado);
      ASSERT_TRUE(e.ok());
      e->ultimo_numero = 11;
      e->catalogo_sha256 = calcular_sha256(novo.catalogo);
      e->relogio_ancora = kEmitido + 60;
      if (c.novo_delegado) e->ultima_serie_cert = 4;
      ASSERT_TRUE(salvar_estado(t.pasta_estado(), *e).ok());
    }
    auto ctx = abrir_contexto(t.configuracao(), t.servico().recursos());
    ASSERT_TRUE(ctx.ok());
    auto r = carregar_catalogo_salvo(*ctx);
    if (!c.esperado) {
      EXPECT_FALSE(r.ok());
      EXPECT_FALSE(ctx->catalogo.has_value());
      return;
    }
    ASSERT_TRUE(r.ok()) << texto_de_exibicao(r.erro());
    EXPECT_EQ(ctx->catalogo->numero, c.esperado);
    // The delegated flag follows whichever catalog was loaded. Catalog 10 was delegated, while
    // catalog 11 is delegated only when the new set was.
    EXPECT_EQ(ctx->delegado, c.esperado == 10 || c.novo_delegado);
  };
  for (const CasoTroca& c : casos) {
    SCOPED_TRACE(std::string(c.nome) + " movidos " + std::to_string(c.movidos));
    conferir(c);
  }
}

}  // namespace
}  // namespace lirno::operacao
