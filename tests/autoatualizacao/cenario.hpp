// A temporary profile for swap tests: an install folder holding a launcher, the Estado and
// Preparo folders, and launchers played by copies of the helper program, each carrying its
// version and behaviour. The environment is set for real too, because the helper processes
// inherit it and must find the same folders.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "nucleo/autoatualizacao/troca.hpp"
#include "nucleo/base/configuracao.hpp"
#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/arquivos_troca.hpp"
#include "plataforma/chaves_registro.hpp"
#include "plataforma/filho.hpp"
#include "plataforma/parada.hpp"
#include "plataforma/processos.hpp"
#include "plataforma/registro.hpp"
#include "tests/apoio/temporario.hpp"

namespace lirno::teste {

namespace fs = std::filesystem;

class CenarioDeTroca {
 public:
  CenarioDeTroca()
      : variaveis_(),
        raiz(variaveis_.raiz()),
        local(raiz / "local"),
        pasta_instalacao(local / std::string(kNomeProduto)),
        instalado(pasta_instalacao / std::string(kExecutavel)),
        antigo(instalado.native() + ".old"),
        copia(instalado.native() + ".new"),
        pasta_estado(local / "Lirno" / "Estado"),
        novo(local / "Lirno" / "Preparo" / "x" / std::string(kExecutavel)) {
    for (const auto& [nome, valor] : variaveis_.variaveis()) {
      if (const char* antes = ::getenv(nome.c_str())) antes_[nome] = antes;
      ::setenv(nome.c_str(), valor.c_str(), 1);
    }
    fs::create_directories(pasta_instalacao);
    fs::create_directories(pasta_estado);
    fs::create_directories(novo.parent_path());
  }
  ~CenarioDeTroca() {
    // No helper outlives its test.
    plataforma::parar_na_pasta(pasta_instalacao, "", -1);
    plataforma::limpar_falhas();
    plataforma::limpar_falhas_troca();
    plataforma::limpar_falhas_filho();
    for (const auto& [nome, _] : variaveis_.variaveis()) {
      if (auto it = antes_.find(nome); it != antes_.end())
        ::setenv(nome.c_str(), it->second.c_str(), 1);
      else
        ::unsetenv(nome.c_str());
    }
  }
  CenarioDeTroca(const CenarioDeTroca&) = delete;
  CenarioDeTroca& operator=(const CenarioDeTroca&) = delete;

  // A launcher played by the helper: its bytes followed by the line naming its role.
  static std::string ajudante(const std::string& versao, const std::string& modo) {
    std::string bytes = ler(LIRNO_AJUDANTE_TROCA);
    bytes += "\nLIRNO-AJUDANTE versao=" + versao + " modo=" + modo + "\n";
    return bytes;
  }
  static void gravar_executavel(const fs::path& destino, const std::string& bytes) {
    gravar(destino, bytes);
    fs::permissions(destino, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  }

  // The old launcher installed, the new one staged; the swap's input for them.
  autoatualizacao::TrocaLauncher preparar(const std::string& bytes_antigo,
                                          const std::string& bytes_novo,
                                          const std::string& versao) {
    gravar_executavel(instalado, bytes_antigo);
    gravar_executavel(novo, bytes_novo);
    autoatualizacao::TrocaLauncher t;
    t.instalado = instalado;
    t.novo = novo;
    t.versao = versao;
    t.sha256 = calcular_sha256(bytes_novo);
    t.pasta_estado = pasta_estado;
    return t;
  }

  // Changes a variable of the injected environment only (an empty value removes it).
  void definir_variavel(const std::string& nome, const std::string& valor) {
    variaveis_.definir(nome, valor);
  }

  // What localizar_launcher needs beyond the environment.
  void semear_registro() {
    auto r = plataforma::Registro::do_usuario().escrever_valor(
        plataforma::Colmeia::HKCU, plataforma::chave::kShellFolders, "Desktop",
        plataforma::ValorRegistro::sz((raiz / "mesa").string()));
    if (!r.ok()) throw std::runtime_error("registro");
  }

  std::vector<std::string> log() const {
    return linhas(pasta_estado / "launcher-troca-ultima.txt");
  }
  std::string estado(const std::string& nome) const { return ler(pasta_estado / nome); }
  bool existe_estado(const std::string& nome) const { return fs::exists(pasta_estado / nome); }
  static std::vector<std::string> linhas(const fs::path& arquivo) {
    std::vector<std::string> r;
    const std::string texto = ler(arquivo);
    for (std::string_view l : linhas_de_texto(texto)) r.emplace_back(l);
    return r;
  }
  // The file's bytes, or "(ausente)".
  static std::string conteudo(const fs::path& p) {
    return fs::exists(fs::symlink_status(p)) ? ler(p) : "(ausente)";
  }
  // The swap log's description of a file.
  static std::string descricao(const fs::path& p) {
    std::error_code ec;
    const auto n = fs::file_size(p, ec);
    if (ec) return "não existe (No such file or directory (os error 2))";
    return "existe (" + std::to_string(n) + " bytes)";
  }

 private:
  AmbienteDeTeste variaveis_;
  std::map<std::string, std::string> antes_;

 public:
  const fs::path raiz;
  const fs::path local;
  const fs::path pasta_instalacao;
  const fs::path instalado;
  const fs::path antigo;
  const fs::path copia;
  const fs::path pasta_estado;
  const fs::path novo;
};

}  // namespace lirno::teste
