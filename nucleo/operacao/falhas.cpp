// The failure records: erros.txt and the last failure reason.
#include "nucleo/operacao/falhas.hpp"

#include <array>
#include <vector>

#include "nucleo/base/texto.hpp"
#include "nucleo/base/utilidades.hpp"
#include "nucleo/operacao/trava.hpp"
#include "plataforma/arquivos.hpp"
#include "plataforma/codigos_windows.hpp"

namespace lirno::operacao {

namespace pf = plataforma;

// Replaces the reason under the mutex, so a concurrent copiar sees either the old sentence or the
// new one whole.
void UltimaFalha::definir(std::string motivo) {
  std::lock_guard trava(mutex_);
  motivo_ = std::move(motivo);
}

// Returns a copy taken under the mutex, never a reference into the shared value; it stays empty
// until the first definir.
std::optional<std::string> UltimaFalha::copiar() const {
  std::lock_guard trava(mutex_);
  return motivo_;
}

namespace {

// True as soon as any fragment occurs anywhere in `texto`. When `texto` is empty, as it is for
// non-Sistema errors, no non-empty fragment matches.
bool contem_algum(std::string_view texto, std::initializer_list<std::string_view> trechos) {
  for (std::string_view t : trechos)
    if (texto.find(t) != std::string_view::npos) return true;
  return false;
}

bool codigo_entre(std::string_view codigo, std::initializer_list<std::string_view> codigos) {
  for (std::string_view c : codigos)
    if (codigo == c) return true;
  return false;
}

// Keeps records of several threads of this process from overwriting each other.
std::mutex g_mutex_arquivo;

// Reads the whole file, appends the record and rewrites the file with only the newest
// kLinhasDeErros lines. The mutex is held from the read to the write, so two threads of this
// process cannot each read the same lines and drop the other's record. A missing file just starts
// from an empty list.
void anexar_linha(const std::filesystem::path& pasta_estado, std::string linha) {
  const std::filesystem::path caminho = pasta_estado / kArquivoDeErros;
  std::lock_guard trava(g_mutex_arquivo);
  std::vector<std::string> linhas;
  auto lido = pf::ler_arquivo(caminho);
  if (lido.ok()) {
    for (std::string_view l : linhas_de_texto(*lido)) linhas.emplace_back(l);
  } else if (!pf::codigo::ausente(lido.erro().codigo_windows)) {
    // The file exists but cannot be read now: rewriting it from nothing would drop
    // the older records, so this one is dropped instead.
    return;
  }
  linhas.push_back(std::move(linha));
  // With 40 old lines plus the new one there are 41, so inicio is 1: the oldest line is dropped
  // and 40 are written.
  const std::size_t inicio = linhas.size() > kLinhasDeErros ? linhas.size() - kLinhasDeErros : 0;
  std::string saida;
  for (std::size_t i = inicio; i < linhas.size(); ++i) {
    saida += linhas[i];
    saida += '\n';
  }
  (void)criar_pasta(pasta_estado);
  (void)pf::escrever_arquivo(caminho, saida);
}

}  // namespace

// Checks run in order and the first match wins, so the lock and file-text sentences take
// precedence over the code sentences. Text is only looked at for Sistema errors; every other type
// is judged by its code alone. Example: a Sistema error whose text contains kTextoTravaOcupada
// gets the busy sentence, whatever its code. Anything unmatched gets the generic sentence.
std::string_view motivo_da_falha(const Erro& erro) {
  const std::string_view texto = erro.tipo == TipoErro::Sistema ? std::string_view(erro.texto) : "";
  const std::string_view codigo = codigo_do_erro(erro);
  if (contem_algum(texto, {kTextoTravaOcupada}))
    return "Outra operação do launcher ainda estava em andamento. Feche as outras janelas do "
           "Launcher e tente de novo.";
  if (contem_algum(texto, {"não está no Preparo", "mudou no disco", "não confere", "(os error 2)",
                           "(os error 3)"}))
    return "O arquivo novo do Launcher sumiu ou foi alterado durante a troca (em geral o "
           "antivírus). Nada foi mudado; tente de novo.";
  if (contem_algum(texto, {"não abriu", "não ficou pronto", "encerrou sem ficar pronto"}))
    return "O Launcher novo não chegou a abrir, então o atual foi mantido. Nada foi perdido.";
  if (contem_algum(texto, {"devolver o launcher antigo"}))
    return "A troca falhou e não foi possível devolver o Launcher antigo ao lugar. O registro diz "
           "onde ele está.";
  if (codigo_entre(codigo, {"hash", "tamanho", "assinatura", "pacote-recusado"}))
    return "O pacote baixado não passou na conferência de segurança. Nada foi instalado.";
  if (codigo_entre(codigo, {"relogio", "lista-antiga", "lista-invalida", "lista-nao-valida"}))
    return "A lista de programas não pôde ser confirmada. Confira a data do computador e a "
           "internet.";
  if (codigo_entre(codigo, {"servidor", "nao-encontrado"}))
    return "Não foi possível baixar o Launcher novo agora. Tente de novo em instantes.";
  if (codigo == "sem-internet") return "Sem internet. Tente de novo quando estiver conectado.";
  if (codigo == "arquivo-em-uso")
    return "Um arquivo estava em uso por outro programa (o antivírus ou outra janela do "
           "Launcher). Feche-os e tente de novo.";
  return "A troca falhou por um motivo que ficou no registro.";
}

// The time comes first, in decimal, followed by the named fields, each escaped for display. The
// detail text is taken as display text, and only its CR and LF are turned into spaces, so the
// record cannot spill onto a second line.
std::string linha_de_falha(std::uint64_t agora, std::string_view versao_launcher,
                           std::string_view operacao, std::string_view app, const Erro& erro) {
  std::string s = std::to_string(agora);
  const std::array<std::pair<std::string_view, std::string_view>, 4> campos = {{
      {" launcher=", versao_launcher},
      {" op=", operacao},
      {" app=", app},
      {" codigo=", codigo_do_erro(erro)},
  }};
  for (const auto& [nome, valor] : campos) {
    s += nome;
    escapar_para_exibicao(valor, s);
  }
  s += " detalhe=";
  std::string detalhe = texto_de_exibicao(erro);
  for (char& c : detalhe)
    if (c == '\r' || c == '\n') c = ' ';
  s += detalhe;
  return s;
}

void anotar_falha(const std::filesystem::path& pasta_estado, std::uint64_t agora,
                  std::string_view versao_launcher, std::string_view operacao, std::string_view app,
                  const Erro& erro) noexcept {
  try {
    anexar_linha(pasta_estado, linha_de_falha(agora, versao_launcher, operacao, app, erro));
  } catch (...) {
    // Recording must never fail the operation that records (only memory can run out here).
  }
}

// The reason is set first. If copying the sentence runs out of memory, the file record is skipped
// too. anotar_falha swallows its own exceptions, so nothing escapes this noexcept function.
void registrar_falha(const std::filesystem::path& pasta_estado, std::uint64_t agora,
                     std::string_view versao_launcher, UltimaFalha& ultima_falha,
                     std::string_view operacao, std::string_view app, const Erro& erro) noexcept {
  try {
    ultima_falha.definir(std::string(motivo_da_falha(erro)));
  } catch (...) {
    return;  // only memory can run out here
  }
  anotar_falha(pasta_estado, agora, versao_launcher, operacao, app, erro);
}

}  // namespace lirno::operacao
