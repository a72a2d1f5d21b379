// Tests: removing one installed app with everything the launcher made for it.
#include "nucleo/apps/remover_instalado.hpp"

#include <gtest/gtest.h>

#include "plataforma/codigos_windows.hpp"
#include "tests/apps/cenario_instalacao.hpp"

namespace lirno::apps::teste_instalacao {
namespace {

using plataforma::Colmeia;
using plataforma::ValorRegistro;

// Browser native messaging host keys for the assinador app, one under the Chrome tree and one
// under the Edge tree.
constexpr const char* kChrome =
    "Software\\Google\\Chrome\\NativeMessagingHosts\\io.lirno.assinador";
constexpr const char* kEdge = "Software\\Microsoft\\Edge\\NativeMessagingHosts\\io.lirno.assinador";

using RemoverInstalado = CenarioInstalacao;

// remover_instalado and the caller's save, under the operation lock.
Resultado<void> remover(Perfil& p, operacao::ContextoOperacao& ctx, const std::string& id) {
  // The lock waits up to 10000 ms and loads the state into ctx.estado and ctx.recuperado before
  // the removal runs.
  auto trava = operacao::Trava::tomar(p.pasta_estado(), 10000, ctx.estado, ctx.recuperado);
  if (!trava.ok()) return std::move(trava).erro();
  auto r = remover_instalado(ctx, id);
  // On failure the state is not saved, so the disk keeps the app's record;
  // FalhaAoRemoverAPastaGuardaORegistro checks exactly that.
  if (!r.ok()) return r;
  return operacao::salvar_estado(p.pasta_estado(), ctx.estado);
}

// The fixture installs nothing here, so kEditor has no record; the removal succeeds and the
// installation snapshot is unchanged.
TEST_F(RemoverInstalado, SemRegistroNadaMuda) {
  const teste::FotoDaInstalacao antes = foto();
  auto ctx = contexto();
  EXPECT_TRUE(remover(*this, ctx, kEditor).ok());
  EXPECT_EQ(foto(), antes);
}

TEST_F(RemoverInstalado, TiraTudoQueOLauncherFezEDeixaOsOutros) {
  instalado(kAssinador);
  // The snapshot is taken with only assinador installed, so removing the editor must restore
  // exactly this, leaving assinador's parts alone.
  const teste::FotoDaInstalacao so_componente = foto();
  instalado(kEditor);
  auto ctx = contexto();
  ASSERT_TRUE(remover(*this, ctx, kEditor).ok());
  const teste::FotoDaInstalacao depois = foto();
  EXPECT_EQ(depois, so_componente) << teste::diferencas(so_componente, depois);
  EXPECT_EQ(ctx.estado.instalados.count(kEditor), 0u);
}

TEST_F(RemoverInstalado, RegistroDoNavegadorAlheioSobrevive) {
  instalado(kAssinador);
  // A manifest path outside assinador's folder: a key pointing there is not one the launcher
  // wrote, and it must keep its value.
  const std::string alheio = (base() / "outro" / "io.lirno.assinador.json").string();
  ASSERT_TRUE(
      registro().escrever_valor(Colmeia::HKCU, kChrome, "", ValorRegistro::sz(alheio)).ok());
  auto ctx = contexto();
  ASSERT_TRUE(remover(*this, ctx, kAssinador).ok());
  EXPECT_EQ(registro().ler_valor(Colmeia::HKCU, kChrome, "")->texto, alheio);
  EXPECT_FALSE(registro().chave_existe(Colmeia::HKCU, kEdge));
  EXPECT_FALSE(fs::exists(app(kAssinador)));
}

TEST_F(RemoverInstalado, FalhaAoApagarORegistroDoNavegadorGuardaORegistro) {
  instalado(kAssinador);
  plataforma::injetar_falha_registro(plataforma::OpRegistro::ApagarArvore,
                                     plataforma::codigo::kAcessoNegado, 1, "Edge");
  auto ctx = contexto();
  auto r = remover(*this, ctx, kAssinador);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.erro().tipo, TipoErro::Sistema);
  EXPECT_EQ(ctx.estado.instalados.count(kAssinador), 1u);
  EXPECT_TRUE(fs::exists(app(kAssinador))) << "the folder goes only after the registrations";
  EXPECT_FALSE(registro().chave_existe(Colmeia::HKCU, kChrome));
}

TEST_F(RemoverInstalado, FalhaAoRemoverAPastaGuardaORegistro) {
  instalado(kEditor);
  // The app's folder cannot be removed, so remover returns before saving, and the record survives
  // both in the context and on disk.
  plataforma::injetar_falha_remocao(plataforma::OpRemocao::Entrada, plataforma::codigo::kEmUso, 1,
                                    "editor.exe");
  auto ctx = contexto();
  auto r = remover(*this, ctx, kEditor);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(codigo_do_erro(r.erro()), "arquivo-em-uso");
  EXPECT_EQ(ctx.estado.instalados.count(kEditor), 1u);
  EXPECT_EQ(estado_no_disco().instalados.count(kEditor), 1u);
}

// The app's folder itself a link: the link goes and the removal completes; nothing behind
// the link is touched.
TEST_F(RemoverInstalado, PastaDoAppQueEUmLinkSaiSemTocarNoAlvo) {
  instalado(kEditor);
  const fs::path real = base() / "em-outro-lugar";
  fs::rename(app(kEditor), real);
  // The app's folder becomes a link to a real folder elsewhere; the removal deletes the link and
  // leaves versoes and atual.json behind it.
  fs::create_directory_symlink(real, app(kEditor));
  auto ctx = contexto();
  ASSERT_TRUE(remover(*this, ctx, kEditor).ok());
  EXPECT_FALSE(fs::exists(fs::symlink_status(app(kEditor))));
  EXPECT_TRUE(fs::exists(real / "versoes" / "1.0.0" / "editor.exe"));
  EXPECT_TRUE(fs::exists(real / "atual.json"));
  EXPECT_EQ(estado_no_disco().instalados.count(kEditor), 0u);
}

TEST_F(RemoverInstalado, PastaJaAusentePerdeSoORegistro) {
  instalado(kEditor);
  // The folder is gone before the removal starts; the removal still succeeds, drops the record and
  // removes the shortcut.
  fs::remove_all(app(kEditor));
  auto ctx = contexto();
  ASSERT_TRUE(remover(*this, ctx, kEditor).ok());
  EXPECT_EQ(estado_no_disco().instalados.count(kEditor), 0u);
  EXPECT_FALSE(fs::exists(t.ambiente().pasta_atalhos / "Editor.lnk"));
}

}  // namespace
}  // namespace lirno::apps::teste_instalacao
