// Windows shell links (.lnk files, the published Shell Link format), made as the shell's
// link object makes them: the target is examined when the link is made, the caller sets
// the description, arguments, working folder and icon, and the whole file is written at
// once. On Linux this is our own writer; the files are real links that independent
// readers understand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "plataforma/erro_so.hpp"

namespace lirno::plataforma {

class LinkDoShell {
 public:
  // Examines the target (a link on its way is followed, as the shell resolves a path);
  // fails when the target cannot be examined.
  static ResultadoSo<LinkDoShell> para_alvo(const std::filesystem::path& alvo);

  void definir_argumentos(std::string argumentos) { argumentos_ = std::move(argumentos); }
  void definir_pasta_de_trabalho(std::string pasta) { pasta_de_trabalho_ = std::move(pasta); }
  // The link's description (its name string), shown as the shortcut's comment.
  void definir_descricao(std::string descricao) { descricao_ = std::move(descricao); }
  void definir_icone(std::string caminho, std::int32_t indice) {
    icone_ = std::move(caminho);
    indice_icone_ = indice;
  }

  // The file's bytes for a link stored at `caminho` (its relative path to the target is
  // computed from there). Fails (code 87) when a text is too long for the format.
  ResultadoSo<std::string> bytes(const std::filesystem::path& caminho) const;
  // Writes the link file at `caminho`, creating it or truncating an existing one.
  ResultadoSo<void> gravar(const std::filesystem::path& caminho) const;

 private:
  LinkDoShell() = default;

  std::filesystem::path alvo_;
  std::uint32_t atributos_ = 0;
  std::uint64_t criacao_ = 0;  // FILETIME: 100 ns steps since 1601-01-01 UTC
  std::uint64_t acesso_ = 0;
  std::uint64_t escrita_ = 0;
  std::uint64_t tamanho_ = 0;
  std::uint32_t serie_do_volume_ = 0;
  std::string argumentos_;
  std::optional<std::string> descricao_;
  std::optional<std::string> pasta_de_trabalho_;
  std::optional<std::string> icone_;
  std::int32_t indice_icone_ = 0;
};

}  // namespace lirno::plataforma
