#include <gtest/gtest.h>

#include "nucleo/servico/fachada.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::servico {
namespace {

namespace fs = std::filesystem;

TEST(NaoConfigurado, RespondeCadaOperacaoSemTocarEmNada) {
  teste::AmbienteDeTeste amb;
  NaoConfigurado stub;
  Fachada& f = stub;

  auto v = f.visao(true);
  ASSERT_TRUE(v.ok());
  Visao esperada;
  esperada.status = "sem-lista";
  esperada.erro_lista = "nao-configurado";
  EXPECT_EQ(*v, esperada);
  EXPECT_EQ(visao_para_json(*v),
            R"({"status":"sem-lista","recuperado":false,"numero":0,"versao_launcher":"","launcher_novo":null,)"
            R"("launcher_auto":false,"launcher_necessario":false,"apps_automaticos":false,"bandeja":false,)"
            R"("linhas":[],"avisos":[],"demo":false,"build_teste_origem":false,"erro_lista":"nao-configurado",)"
            R"("verificada_em":null,"emitido_em":null,"valido_ate":null})");

  const ErroComando nc{"nao-configurado", {}};
  const std::string id = "editor";
  const std::vector<std::pair<const char*, std::function<std::optional<ErroComando>()>>> recusas = {
      {"instalar", [&] { auto r = f.instalar(id, {"a"}); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"atualizar", [&] { auto r = f.atualizar(id); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"abrir", [&] { auto r = f.abrir(id); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"reparar", [&] { auto r = f.reparar(id); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"desinstalar", [&] { auto r = f.desinstalar(id); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"remover_todos", [&] { auto r = f.remover_todos(); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"abrir_instalador", [&] { auto r = f.abrir_instalador(id); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"atualizar_todos", [&] { auto r = f.atualizar_todos(); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"ver_link", [&] { auto r = f.ver_link(id, "site"); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"abrir_link", [&] { auto r = f.abrir_link(id, "site"); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"mostrar_pasta", [&] { auto r = f.mostrar_pasta(id); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"preparar_troca", [&] { auto r = f.preparar_troca(); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"confirmar_troca", [&] { auto r = f.confirmar_troca("1.0.1", std::string(32, 'a'), "1.0.0"); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"verificar_troca_na_partida", [&] { auto r = f.verificar_troca_na_partida("/x", "1.0.0"); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"preparar_launcher", [&] { auto r = f.preparar_launcher(); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"verificar_para_bandeja", [&] { auto r = f.verificar_para_bandeja(); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"apps_automaticos_definir", [&] { auto r = f.apps_automaticos_definir(true); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
      {"abrir_pasta_do_registro", [&] { auto r = f.abrir_pasta_do_registro(); return r.ok() ? std::nullopt : std::optional(r.erro()); }},
  };
  EXPECT_EQ(recusas.size(), 18u);  // slots 1 to 17 and 20
  for (const auto& [nome, chamar] : recusas) EXPECT_EQ(chamar(), nc) << nome;

  f.registrar_falha_do_launcher(Erro(TipoErro::Rede, "x"));
  EXPECT_EQ(f.motivo_da_ultima_falha(), std::nullopt);
  EXPECT_EQ(f.texto_do_registro(), "");
  bool chamado = false;
  auto fim = f.atualizar_e_abrir(id, std::chrono::seconds(120), [&](EstagioMini) { chamado = true; });
  EXPECT_EQ(fim, (FimMini{FimMini::Falhou{"nao-configurado", "", false}}));
  EXPECT_FALSE(chamado);
  // Nothing was written anywhere.
  EXPECT_TRUE(fs::is_empty(amb.raiz()));
}

}  // namespace
}  // namespace lirno::servico
