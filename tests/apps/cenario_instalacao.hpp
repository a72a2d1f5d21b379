// The scenario of the install tests: a real service profile with a loopback HTTPS server
// that serves signed catalogs and packages of the app "editor" and the browser component
// "assinador", operation contexts over it, and helpers for running programs.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "nucleo/apps/instalacao_app.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/trava.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/processos.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/remocao_de_pasta.hpp"
#include "tests/apoio/foto_instalacao.hpp"
#include "tests/apoio/pacote_teste.hpp"
#include "tests/apoio/servico_teste.hpp"
#include "tests/apoio/tempo_falso.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::apps::teste_instalacao {

namespace fs = std::filesystem;
using teste::Json;

inline constexpr const char* kEditor = "editor";
inline constexpr const char* kAssinador = "assinador";

// The bytes of a real program that runs until killed, to make a folder in use.
inline std::string programa_que_roda() { return teste::ler(LIRNO_AJUDANTE_PROCESSO); }

// Kills a started program when the test ends, and waits until it no longer holds its image.
class ProgramaRodando {
 public:
  explicit ProgramaRodando(const fs::path& exe) {
    auto pid = plataforma::iniciar_destacado(exe);
    if (pid.ok()) pid_ = *pid;
  }
  ~ProgramaRodando() { parar(); }
  ProgramaRodando(const ProgramaRodando&) = delete;
  ProgramaRodando& operator=(const ProgramaRodando&) = delete;
  bool rodando() const { return pid_ > 0; }
  void parar() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    // Not our child (a detached start): gone once /proc no longer shows it alive.
    for (int i = 0; i < 2000; ++i) {
      std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
      std::string linha;
      if (!f || !std::getline(f, linha)) break;
      const auto p = linha.rfind(')');
      if (p != std::string::npos && p + 2 < linha.size() && linha[p + 2] == 'Z') break;
      ::usleep(1000);
    }
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

struct Versoes {
  std::string editor = "1.0.0";
  std::string assinador = "1.0.0";
  std::string nome_editor = "Editor";
  // The packages' executables; by default small texts.
  std::optional<std::string> exe_editor;
  std::optional<std::string> exe_assinador;
  // The editor's file-type list.
  std::string associacoes_editor = R"({"tipos":[{"extensoes":[".txt",".md"],"nome":"Texto"}]})";
};

// One user's profile with its server; a test may make several, one after the other.
class Perfil {
 public:
  Perfil() {
    fs::create_directories(t.ambiente().pasta_atalhos);
    // The view accepts the catalogs; it also makes the Estado, Preparo and Apps folders.
    publicar(Versoes{});
  }
  Perfil(const Perfil&) = delete;
  Perfil& operator=(const Perfil&) = delete;
  ~Perfil() {
    plataforma::limpar_falhas();
    plataforma::limpar_falhas_troca();
    plataforma::limpar_falhas_registro();
    plataforma::limpar_falhas_remocao();
    plataforma::limpar_falhas_processo();
  }

  static std::vector<teste::ArquivoDoPacote> arquivos_editor(const Versoes& v) {
    return {{"editor.exe", v.exe_editor.value_or("MZ editor " + v.editor)},
            {"associacoes.json", v.associacoes_editor},
            {"dados/leia.txt", "leia " + v.editor}};
  }
  static std::vector<teste::ArquivoDoPacote> arquivos_assinador(const Versoes& v) {
    return {{"bin/assinador.exe", v.exe_assinador.value_or("MZ assinador " + v.assinador)}};
  }

  // Serves a catalog naming these versions, with their packages, and accepts it; `mudar`
  // may change the catalog (after the packages are in it) before it is signed.
  void publicar(const Versoes& v, const std::function<void(Json&)>& mudar = {}) {
    const teste::PacoteTeste editor =
        teste::pacote_assinado(kEditor, v.editor, arquivos_editor(v), "editor.exe");
    const teste::PacoteTeste assinador =
        teste::pacote_assinado(kAssinador, v.assinador, arquivos_assinador(v), "bin/assinador.exe");
    Json cat = teste::catalogo_de_teste(numero_++);
    Json& e = cat["apps"][0];
    e["versao"] = v.editor;
    e["nome"] = v.nome_editor;
    e["requer"] = Json::array();
    e["plataformas"]["windows-x86_64"] = editor.registro;
    Json& c = cat["apps"][1];
    c["versao"] = v.assinador;
    c["plataformas"]["windows-x86_64"] = assinador.registro;
    c["plataformas"]["windows-x86_64"]["executavel"] = "bin/assinador.exe";
    if (mudar) mudar(cat);
    publicar_catalogo(cat);
    teste::servir_pacote(t.servidor(), editor);
    teste::servir_pacote(t.servidor(), assinador);
    pacotes_[kEditor] = editor;
    pacotes_[kAssinador] = assinador;
  }

  void publicar_catalogo(const Json& cat) {
    t.servir(teste::assinado_pela_raiz(cat));
    auto visao = t.servico().visao(true);
    ASSERT_TRUE(visao.ok());
    ASSERT_EQ(visao->status, "valido");
  }

  const teste::PacoteTeste& pacote(const std::string& id) { return pacotes_.at(id); }

  operacao::ContextoOperacao contexto() {
    auto ctx = operacao::abrir_contexto(t.configuracao(), t.servico().recursos());
    if (!ctx.ok()) throw std::runtime_error("abrir_contexto");
    (void)operacao::carregar_catalogo_salvo(*ctx);
    return std::move(*ctx);
  }

  // instalar_versao as an operation runs it: under the operation lock.
  Resultado<void> instalar(operacao::ContextoOperacao& ctx, const std::string& id,
                           std::set<std::string> motivos = {"direto"}) {
    auto trava = operacao::Trava::tomar(pasta_estado(), 10000, ctx.estado, ctx.recuperado);
    if (!trava.ok()) return std::move(trava).erro();
    const catalogo::App* app = operacao::buscar_app(ctx, id);
    if (!app) return Erro(TipoErro::AppDesconhecido, id);
    return instalar_versao(ctx, *app, std::move(motivos));
  }
  // A fresh operation's install, which must succeed.
  void instalado(const std::string& id) {
    auto ctx = contexto();
    auto r = instalar(ctx, id);
    ASSERT_TRUE(r.ok()) << texto_de_exibicao(r.erro());
  }

  teste::FotoDaInstalacao foto() { return teste::fotografar(t.ambiente(), registro()); }
  plataforma::Registro registro() const { return plataforma::Registro::do_usuario(); }
  fs::path base() { return t.ambiente().pasta_base; }
  fs::path pasta_estado() { return base() / "Estado"; }
  fs::path preparo() { return base() / "Preparo"; }
  fs::path app(const std::string& id) { return base() / "Apps" / id; }
  fs::path versao(const std::string& id, const std::string& v) { return app(id) / "versoes" / v; }
  std::vector<std::string> em_preparo() {
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(preparo())) nomes.push_back(e.path().filename());
    return nomes;
  }
  operacao::Estado estado_no_disco() {
    bool recuperado = false;
    auto e = operacao::carregar_estado(pasta_estado(), recuperado);
    return e.ok() ? *e : operacao::Estado{};
  }

  teste::ServicoDeTeste t;

 private:
  std::uint64_t numero_ = 10;
  std::map<std::string, teste::PacoteTeste> pacotes_;
};

// No test really waits: a retry's pause only moves a test clock.
class ComTempoFalso {
 protected:
  teste::TempoFalso tempo;
};

class CenarioInstalacao : public ::testing::Test, protected ComTempoFalso, protected Perfil {};

}  // namespace lirno::apps::teste_instalacao
