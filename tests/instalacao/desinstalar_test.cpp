// Tests: the launcher's self-uninstall after a real self-install in a temporary profile:
// each stage's effect, the app removal's refusal, a folder that stays in use, links inside
// the install folder, and the autostart value.
#include "nucleo/instalacao/desinstalar.hpp"

#include <gtest/gtest.h>

#include "nucleo/instalacao/atalhos.hpp"
#include "nucleo/instalacao/instalar.hpp"
#include "nucleo/instalacao/registro_launcher.hpp"
#include "tests/apoio/registro_teste.hpp"
#include "tests/instalacao/perfil.hpp"

namespace lirno::instalacao {
namespace {

namespace fs = std::filesystem;
namespace pf = plataforma;
using namespace std::chrono_literals;
using pf::Colmeia;
using pf::ValorRegistro;
using teste::Etapas;

// This is the Run key that holds the autostart value. It also holds a foreign value that must
// survive the uninstall.
constexpr const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// These are the expected (stage, percent) pairs when no app removal is given: there is no
// "programas" stage.
const Etapas kEtapasSemProgramas = {{"atalhos", 10},  {"atalhos", 30},  {"arquivos", 65},
                                    {"arquivos", 85}, {"registro", 90}, {"registro", 100}};

// The fixture inherits origem, locais, registro, tempo, etapas and progresso from
// PerfilDoLauncher.
class Desinstalar : public teste::PerfilDoLauncher {
 protected:
  // A launcher installed as the installer leaves it, with both shortcuts, autostart on, the
  // tray notice recorded, and a sibling key under the brand that is not the launcher's.
  void SetUp() override {
    // The install's own progress is ignored, so `etapas` collects only the uninstall's stages.
    ASSERT_TRUE(instalar_launcher(origem, locais, registro, [](auto, auto) {}).ok());
    ASSERT_TRUE(escrever_atalho(atalho_area_de_trabalho(locais), instalado, "Lirno Launcher").ok());
    ASSERT_TRUE(definir_autoinicio(registro, locais, true).ok());
    ASSERT_TRUE(registro
                    .escrever_valor(Colmeia::HKCU, locais.chave_marca, "BandejaApresentada",
                                    ValorRegistro::dword(1))
                    .ok());
    ASSERT_TRUE(registro
                    .escrever_valor(Colmeia::HKCU, "Software\\Lirno\\Outro", "fica",
                                    ValorRegistro::sz("sim"))
                    .ok());
    ASSERT_TRUE(
        registro
            .escrever_valor(Colmeia::HKCU, kRun, "Outro programa", ValorRegistro::sz("outro.exe"))
            .ok());
    // Pauses made during setup are counted first, so the tests can compare only the uninstall's
    // own pauses.
    pausas_antes = tempo.pausas().size();
  }

  // The default empty RemocaoDeProgramas skips the "programas" stage, as kEtapasSemProgramas
  // shows.
  ResultadoInstalacao<void> desinstalar(const RemocaoDeProgramas& remover = {}) {
    return desinstalar_launcher(locais, remover, registro, progresso);
  }

  bool chave(const std::string& c) const { return registro.chave_existe(Colmeia::HKCU, c); }
  // This is true only while the installed executable, the three launcher keys and the autostart
  // value all remain.
  bool instalacao_intacta() const {
    return fs::exists(instalado) && chave(locais.chave_desinstalar) && chave(locais.chave_marca) &&
           chave(locais.chave_protocolo) && autoinicio_ativo(registro, locais);
  }

  std::size_t pausas_antes = 0;
};

TEST_F(Desinstalar, SemProgramasTiraTudoDoLauncherENadaMais) {
  ASSERT_TRUE(desinstalar().ok());
  EXPECT_EQ(etapas, kEtapasSemProgramas);
  EXPECT_FALSE(fs::exists(locais.pasta));
  EXPECT_FALSE(fs::exists(atalho_area_de_trabalho(locais)));
  EXPECT_FALSE(fs::exists(atalho_menu_iniciar(locais)));
  EXPECT_FALSE(fs::exists(locais.pasta_programas / "Lirno")) << "the empty brand folder goes";
  EXPECT_TRUE(fs::exists(locais.pasta_programas));
  EXPECT_TRUE(fs::exists(origem)) << "the running copy is not the installed one";

  // Only the sibling brand key and the other Run value are left.
  const teste::ConteudoDoRegistro esperado = {
      {"Software\\Lirno\\Outro", {{"fica", ValorRegistro::sz("sim")}}},
      {kRun, {{"Outro programa", ValorRegistro::sz("outro.exe")}}},
  };
  // The whole registry is dumped and compared, so any leftover key or value fails and is
  // described.
  const auto conteudo = teste::despejar(registro);
  EXPECT_EQ(conteudo, esperado) << teste::descrever(conteudo);
  EXPECT_FALSE(chave(locais.chave_marca)) << "with its BandejaApresentada";
  EXPECT_FALSE(chave(locais.chave_protocolo));
  // An unchanged pause count means the folder was removed without any retry.
  EXPECT_TRUE(tempo.pausas().size() == pausas_antes) << "the folder went at the first try";
}

TEST_F(Desinstalar, PastaDaMarcaComAtalhoDeAppFica) {
  // A foreign .lnk keeps the brand folder alive, but the launcher's own Start menu shortcut still
  // goes.
  teste::gravar(locais.pasta_programas / "Lirno" / "Meu Editor.lnk", "link");
  ASSERT_TRUE(desinstalar().ok());
  EXPECT_FALSE(fs::exists(atalho_menu_iniciar(locais)));
  EXPECT_TRUE(fs::exists(locais.pasta_programas / "Lirno" / "Meu Editor.lnk"));
}

TEST_F(Desinstalar, RemocaoDosProgramas) {
  struct Caso {
    const char* nome;
    ResultadoInstalacao<void> resposta;
  };
  const Caso casos[] = {
      {"removidos", {}},
      {"um app aberto", ErroInstalacao::programas_abertos()},
      {"outra falha do servico", ErroInstalacao::outro("nao-configurado")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each case gets its own locations and registry, named after the case, so the cases share no
    // state.
    const LocaisDoLauncher l = locais_em(c.nome);
    pf::Registro reg = registro_em(c.nome);
    ASSERT_TRUE(instalar_launcher(origem, l, reg, [](auto, auto) {}).ok());
    Etapas e;
    unsigned chamadas = 0;
    auto r = desinstalar_launcher(
        l,
        [&] {
          ++chamadas;
          // This is checked inside the callback, proving the shortcuts are already gone when app
          // removal is asked.
          EXPECT_FALSE(fs::exists(atalho_menu_iniciar(l))) << "shortcuts go before the apps";
          return c.resposta;
        },
        reg, [&](std::string_view etapa, std::uint8_t pct) { e.emplace_back(etapa, pct); });
    // The removal callback is called exactly once in every case.
    EXPECT_EQ(chamadas, 1u);
    if (c.resposta.ok()) {
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(e, (Etapas{{"atalhos", 10},
                           {"atalhos", 30},
                           {"programas", 35},
                           {"programas", 60},
                           {"arquivos", 65},
                           {"arquivos", 85},
                           {"registro", 90},
                           {"registro", 100}}));
      EXPECT_FALSE(fs::exists(l.pasta));
      continue;
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), c.resposta.erro()) << "the refusal is handed back unchanged";
    // On a refusal, progress stops at ("programas", 35), and the files and registry stay so the
    // uninstall can be retried.
    EXPECT_EQ(e, (Etapas{{"atalhos", 10}, {"atalhos", 30}, {"programas", 35}}));
    EXPECT_EQ(teste::ler(l.pasta / "lnlauncher-app.exe"), conteudo_da_origem)
        << "the install folder is untouched";
    EXPECT_TRUE(reg.chave_existe(Colmeia::HKCU, l.chave_desinstalar)) << "still uninstallable";
  }
}

// With the folder already gone, the stages are the same, there are no retry pauses, and the
// registry is still cleaned.
TEST_F(Desinstalar, PastaAusentePulaDireto) {
  fs::remove_all(locais.pasta);
  ASSERT_TRUE(desinstalar().ok());
  EXPECT_EQ(etapas, kEtapasSemProgramas);
  EXPECT_EQ(tempo.pausas().size(), pausas_antes);
  EXPECT_FALSE(chave(locais.chave_desinstalar));
}

TEST_F(Desinstalar, PastaEmUso) {
  struct Caso {
    const char* nome;
    std::uint32_t codigo;
    unsigned falhas;
    std::optional<ErroInstalacao> esperado;
  };
  // Each injected failure costs one 250 ms pause. Twelve failures make twelve pauses (3 s) and
  // then an error; eleven make eleven pauses and then the removal succeeds. Codes 32 and 5 map to
  // em_uso, and 33 maps to a generic error.
  const Caso casos[] = {
      {"em uso (32)", 32, 12, ErroInstalacao::em_uso()},
      {"negado (5)", 5, 12, ErroInstalacao::em_uso()},
      {"trava (33)", 33, 12, ErroInstalacao::outro("")},
      {"onze falhas e a decima segunda passa", 32, 11, std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const LocaisDoLauncher l = locais_em(c.nome);
    pf::Registro reg = registro_em(c.nome);
    ASSERT_TRUE(instalar_launcher(origem, l, reg, [](auto, auto) {}).ok());
    ASSERT_TRUE(definir_autoinicio(reg, l, true).ok());
    const std::size_t antes = tempo.pausas().size();
    Etapas e;
    // Removing the entry lnlauncher-app.exe fails c.falhas times with c.codigo. The injection is
    // cleared right after, before the next case.
    pf::injetar_falha_remocao(pf::OpRemocao::Entrada, c.codigo, c.falhas,
                              (l.pasta / "lnlauncher-app.exe").string());
    auto r = desinstalar_launcher(
        l, {}, reg, [&](std::string_view etapa, std::uint8_t pct) { e.emplace_back(etapa, pct); });
    pf::limpar_falhas_remocao();
    EXPECT_EQ(pausas_desde(antes), std::vector<std::chrono::milliseconds>(c.falhas, 250ms));
    if (!c.esperado) {
      EXPECT_TRUE(r.ok());
      EXPECT_FALSE(fs::exists(l.pasta));
      continue;
    }
    ASSERT_FALSE(r.ok());
    ErroInstalacao esperado = *c.esperado;
    // The generic error's text is built from the case's folder path, so it is filled in here.
    if (esperado.tipo == ErroInstalacao::Tipo::Outro)
      esperado.texto = "não deu para remover " + l.pasta.string();
    EXPECT_EQ(r.erro(), esperado);
    // The failure stops progress at ("arquivos", 65), so the registry stage never runs.
    EXPECT_EQ(e, (Etapas{{"atalhos", 10}, {"atalhos", 30}, {"arquivos", 65}}));
    EXPECT_TRUE(fs::exists(l.pasta / "lnlauncher-app.exe"));
    EXPECT_TRUE(reg.chave_existe(Colmeia::HKCU, l.chave_desinstalar))
        << "the registry stays, so the uninstall can run again";
    EXPECT_TRUE(autoinicio_ativo(reg, l));
  }
}

// Two directory links and one file link lead outside the folder, one of them nested two levels
// down. They go as links, and the file they reach keeps its content.
TEST_F(Desinstalar, LinksNaPastaNaoSaoSeguidos) {
  const fs::path fora = ambiente.raiz() / "fora";
  teste::gravar(fora / "documento.txt", "do usuario");
  fs::create_directory_symlink(fora, locais.pasta / "dados");
  fs::create_symlink(fora / "documento.txt", locais.pasta / "documento.lnk");
  fs::create_directories(locais.pasta / "sub" / "mais");
  fs::create_directory_symlink(fora, locais.pasta / "sub" / "mais" / "volta");
  ASSERT_TRUE(desinstalar().ok());
  EXPECT_FALSE(fs::exists(locais.pasta));
  EXPECT_EQ(teste::ler(fora / "documento.txt"), "do usuario");
}

// When the install folder itself is a link, only the link is removed and the real folder is left
// intact.
TEST_F(Desinstalar, PastaDeInstalacaoQueEhLink) {
  const fs::path real = ambiente.raiz() / "em-outro-lugar";
  fs::rename(locais.pasta, real);
  fs::create_directory_symlink(real, locais.pasta);
  ASSERT_TRUE(desinstalar().ok());
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(locais.pasta))) << "the link itself goes";
  EXPECT_TRUE(fs::exists(real / "lnlauncher-app.exe")) << "what it leads to is not followed";
}

class Autoinicio : public teste::PerfilDoLauncher {};

TEST_F(Autoinicio, LigaDesligaEEstado) {
  // The autostart value is the quoted installed executable followed by --bandeja.
  const std::string esperado = "\"" + instalado.string() + "\" --bandeja";
  EXPECT_EQ(comando_de_autoinicio(locais), esperado);
  EXPECT_FALSE(autoinicio_ativo(registro, locais));

  ASSERT_TRUE(definir_autoinicio(registro, locais, true).ok());
  // Turning autostart on a second time must still leave a single value.
  ASSERT_TRUE(definir_autoinicio(registro, locais, true).ok());
  EXPECT_EQ(teste::despejar(registro),
            (teste::ConteudoDoRegistro{{kRun, {{"Lirno Launcher", ValorRegistro::sz(esperado)}}}}))
      << "on twice leaves one value";
  EXPECT_TRUE(autoinicio_ativo(registro, locais));

  ASSERT_TRUE(definir_autoinicio(registro, locais, false).ok());
  EXPECT_TRUE(definir_autoinicio(registro, locais, false).ok()) << "off twice succeeds";
  EXPECT_FALSE(autoinicio_ativo(registro, locais));
  EXPECT_TRUE(registro.chave_existe(Colmeia::HKCU, kRun)) << "only the value goes";
}

// Turning autostart off when the Run key is absent succeeds without creating the key.
TEST_F(Autoinicio, DesligarSemChaveRunNaoCriaNada) {
  ASSERT_TRUE(definir_autoinicio(registro, locais, false).ok());
  EXPECT_FALSE(registro.chave_existe(Colmeia::HKCU, kRun));
  EXPECT_TRUE(teste::despejar(registro).empty());
}

// Only an exact path counts. A quoted REG_SZ with --bandeja or a bare REG_EXPAND_SZ path counts;
// an upper-cased path, another folder or a DWORD does not.
TEST_F(Autoinicio, EstadoSoComOCaminhoExato) {
  const std::string exe = instalado.string();
  std::string maiusculas = exe;
  for (char& c : maiusculas) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::pair<ValorRegistro, bool> casos[] = {
      {ValorRegistro::sz("\"" + exe + "\" --bandeja"), true},
      {ValorRegistro::expand_sz(exe), true},
      {ValorRegistro::sz("\"" + maiusculas + "\" --bandeja"), false},
      {ValorRegistro::sz("\"/outra/pasta/lnlauncher-app.exe\" --bandeja"), false},
      {ValorRegistro::dword(1), false},
  };
  for (const auto& [valor, ativo] : casos) {
    // Each case overwrites the same value name, so only one value is present at a time.
    ASSERT_TRUE(registro.escrever_valor(Colmeia::HKCU, kRun, "Lirno Launcher", valor).ok());
    EXPECT_EQ(autoinicio_ativo(registro, locais), ativo)
        << static_cast<int>(valor.tipo) << " " << valor.texto;
  }
}

TEST_F(Autoinicio, FalhasTrazemOTextoDoSistema) {
  // One failure with code 5 is injected on writing "Lirno Launcher". Its error text carries "(os
  // error 5)".
  pf::injetar_falha_registro(pf::OpRegistro::EscreverValor, 5, 1, "Lirno Launcher");
  auto ligar = definir_autoinicio(registro, locais, true);
  ASSERT_FALSE(ligar.ok());
  EXPECT_NE(ligar.erro().texto.find("(os error 5)"), std::string::npos) << ligar.erro().texto;

  // The single injected failure is used up, so this write succeeds.
  ASSERT_TRUE(definir_autoinicio(registro, locais, true).ok());
  pf::injetar_falha_registro(pf::OpRegistro::ApagarValor, 32, 1, "Lirno Launcher");
  auto desligar = definir_autoinicio(registro, locais, false);
  ASSERT_FALSE(desligar.ok());
  EXPECT_NE(desligar.erro().texto.find("(os error 32)"), std::string::npos);
  // A failed switch-off leaves autostart on.
  EXPECT_TRUE(autoinicio_ativo(registro, locais));
}

}  // namespace
}  // namespace lirno::instalacao
