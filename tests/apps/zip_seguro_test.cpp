// Safe zip extraction over archives laid out byte by byte: each row is one archive, the
// exact result (digest, or variant and text) and whether the folder stayed empty.
#include "nucleo/apps/zip_seguro.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "nucleo/base/utilidades.hpp"
#include "tests/apoio/temporario.hpp"
#include "tests/apoio/zip_cru.hpp"

namespace lirno::apps {
namespace {

namespace fs = std::filesystem;
using teste::arquivo_comprimido;
using teste::arquivo_guardado;
using teste::com_modo_unix;
using teste::EntradaCrua;
using teste::montar_zip;
using teste::pasta_crua;

// Default limits for most rows, read from the cases: 1 MiB of uncompressed total, 20000 entries
// and a compression ratio of 1000. The rows below sit on each edge: 20000 entries pass and 20001
// refuse, a ratio of 1000 passes and 1001 refuses.
constexpr LimitesZip kLimites{1u << 20, 20000, 1000};
// The executable most rows carry; ok(kExe) expects the digest of exactly these bytes.
const std::string kExe = "MZ conteúdo do executável";
// Expected result for the empty executable, written as a literal rather than computed through
// ok().
const std::string kVazio = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// A stored executable under the default name that Caso looks for, so a row only has to add the
// entry under test.
EntradaCrua exe() { return arquivo_guardado("app.exe", kExe); }

// Overrides only the declared sizes and leaves the data alone, so the ratio and total checks see
// numbers the bytes do not back.
EntradaCrua declarando(EntradaCrua e, std::uint64_t comprimido, std::uint64_t descompactado) {
  e.comprimido = comprimido;
  e.descompactado = descompactado;
  return e;
}

// Sets the made-by system and puts the mode in the high 16 bits of the external attributes. With a
// DOS or NTFS system, the link rows show those bits are not read as a Unix type.
EntradaCrua de_sistema(EntradaCrua e, std::uint8_t sistema, std::uint32_t modo) {
  e.sistema = sistema;
  e.atributos = modo << 16;
  return e;
}

// Grows whole lines until the text passes 40000 bytes, giving deflate repetitive data for the
// deflate, zip64 and truncation rows.
std::string texto_longo() {
  std::string s;
  for (int i = 0; s.size() < 40000; ++i)
    s += "linha " + std::to_string(i) + " de um arquivo de texto\n";
  return s;
}

// Success carries the SHA-256 digest of the executable's content, so the expected value is
// computed from the same bytes.
Resultado<std::string> ok(const std::string& conteudo) { return calcular_sha256(conteudo); }
Resultado<std::string> recusado(std::string texto) {
  return Erro(TipoErro::ZipRecusado, std::move(texto));
}
Resultado<std::string> sistema(std::string texto) {
  return Erro(TipoErro::Sistema, std::move(texto));
}
Resultado<std::string> ausente() { return Erro(TipoErro::ExecutavelAusente); }

// Folds both variants into one string, so EXPECT_EQ checks the variant and the exact text together
// and prints something readable when they differ.
std::string descrever(const Resultado<std::string>& r) {
  return r.ok() ? "digest " + *r : texto_de_exibicao(r.erro());
}

// One row of the table: label, archive builder, exact expected result and whether the destination
// must still be empty. The executable name and limits default to app.exe and kLimites.
struct Caso {
  std::string rotulo;
  // A builder rather than bytes, so the large archives are only assembled when their row runs.
  std::function<std::string()> zip;
  Resultado<std::string> esperado;
  // True where the extraction must refuse before writing anything; false where files were written
  // before the result was decided.
  bool destino_vazio;
  std::string executavel = "app.exe";
  LimitesZip limites = kLimites;
};

// The entries are copied into the closure, so each call rebuilds the same archive.
std::function<std::string()> zip_de(std::vector<EntradaCrua> entradas) {
  return [entradas] { return montar_zip(entradas); };
}

// The exe first, then `n` empty files: the cheapest entries to create and remove.
std::function<std::string()> com_vazios(int n) {
  // Total entries are n + 1 with the executable: n = 19999 gives exactly the 20000 limit, and n =
  // 20000 gives 20001.
  return [n] {
    std::vector<EntradaCrua> v{exe()};
    char nome[16];
    for (int i = 0; i < n; ++i) {
      // Five zero-padded digits keep every name distinct up to 99999, and the 16-byte buffer holds
      // the six characters plus the terminator.
      std::snprintf(nome, sizeof nome, "v%05d", i);
      v.push_back(arquivo_guardado(nome, ""));
    }
    return montar_zip(v);
  };
}

// A refused name after the entry under test: reaching it proves the entry passed.
EntradaCrua sentinela() { return arquivo_guardado("../fim", "x"); }
// The refusal that sentinela() causes. Expecting it shows every earlier entry passed the checks,
// and the empty folder shows they run before any write.
Resultado<std::string> passou() { return recusado("nome recusado: ../fim"); }

std::vector<Caso> casos() {
  std::vector<Caso> c;
  c.push_back({"vinte_mil_entradas", com_vazios(19999), ok(kExe), false});
  // One entry over the limit is refused before any file is created.
  c.push_back({"vinte_mil_e_uma_entradas", com_vazios(20000), recusado("entradas demais"), true});
  // An empty archive passes every entry check and then lacks the executable.
  c.push_back({"sem_entradas", zip_de({}), ausente(), true});
  // A case collision is refused even when the executable is one of the pair; the message names the
  // second entry, the one that collides.
  c.push_back({"App_exe_e_app_exe", zip_de({arquivo_guardado("App.exe", "x"), exe()}),
               recusado("entrada duplicada ou que colide por maiúscula: app.exe"), true});
  // A folder docs/ and a file docs collide once the trailing slash is dropped.
  c.push_back({"pasta_docs_e_arquivo_docs",
               zip_de({exe(), pasta_crua("docs/"), arquivo_guardado("docs", "x")}),
               recusado("entrada duplicada ou que colide por maiúscula: docs"), true});
  // Only A to Z fold; Linux file systems keep both names apart.
  c.push_back({"E_e_e_com_acento",
               zip_de({exe(), arquivo_guardado("\xC3\x89.txt", "1"),
                       arquivo_guardado("\xC3\xA9.txt", "2")}),
               ok(kExe), false});
  // a followed by a/b passes the name checks, so the file system refuses to make a folder where
  // the file a already is. The expected text is the system's own, and a stays written.
  c.push_back({"arquivo_a_e_depois_a_b",
               zip_de({exe(), arquivo_guardado("a", "1"), arquivo_guardado("a/b", "2")}),
               sistema("File exists (os error 80)"), false});
  // Parent steps, backslashes, drive prefixes, absolute paths, the empty name, empty segments, dot
  // segments and a reserved device name are each refused, and the message echoes the name.
  for (const std::string nome :
       {"../x", "a\\b", "C:x", "/abs", "", "a//b", "dir//", "./x", "x/..", "nul.txt"})
    c.push_back({"nome_" + nome, zip_de({exe(), arquivo_guardado(nome, "x")}),
                 recusado("nome recusado: " + nome), true});
  // The length-taking constructor keeps the embedded NUL that a C string would end at.
  const std::string com_nul("a\0b", 3);
  c.push_back({"nome_com_nul", zip_de({exe(), arquivo_guardado(com_nul, "x")}),
               recusado("nome recusado: " + com_nul), true});
  // A folder entry is accepted and created, so the destination is not empty.
  c.push_back({"pasta_aceita", zip_de({pasta_crua("dir/"), exe()}), ok(kExe), false});

  // A link's data is its target path, here the executable's name.
  const EntradaCrua link = arquivo_guardado("link", "app.exe");
  // Mode 0120777 set through com_modo_unix is a symbolic link and is refused.
  c.push_back({"link_unix", zip_de({exe(), com_modo_unix(link, 0120777)}),
               recusado("não é arquivo comum (link/dispositivo): link"), true});
  // The same bits under a DOS or NTFS made-by system are not taken as a mode, so the entry
  // extracts as a plain file.
  c.push_back({"link_vindo_do_dos", zip_de({exe(), de_sistema(link, teste::kSistemaDos, 0120777)}),
               ok(kExe), false});
  c.push_back({"link_vindo_do_ntfs",
               zip_de({exe(), de_sistema(link, teste::kSistemaNtfs, 0120777)}), ok(kExe), false});
  // FIFO, character device, block device and socket type bits are each refused with the same
  // message.
  for (const auto& [nome, modo] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"fifo", 0010644}, {"caractere", 0020644}, {"bloco", 0060644}, {"socket", 0140755}})
    c.push_back({"unix_" + nome, zip_de({exe(), com_modo_unix(arquivo_guardado(nome, ""), modo)}),
                 recusado("não é arquivo comum (link/dispositivo): " + nome), true});
  // A mode with no type bits counts as a regular file.
  c.push_back({"unix_sem_bits_de_tipo",
               zip_de({exe(), com_modo_unix(arquivo_guardado("x", "1"), 0644)}), ok(kExe), false});
  // Regular-file and directory type bits are both accepted.
  c.push_back({"unix_arquivo_e_pasta",
               zip_de({exe(), com_modo_unix(arquivo_guardado("x", "1"), 0100644),
                       com_modo_unix(pasta_crua("p/"), 040755)}),
               ok(kExe), false});

  // One stored byte whose declared sizes are then overridden to set the ratio.
  const EntradaCrua um_byte = arquivo_guardado("x", "a");
  // A ratio of 1000 to 1 equals the limit and passes. Only the sentinel's refusal follows.
  c.push_back(
      {"taxa_1000", zip_de({exe(), declarando(um_byte, 1, 1000), sentinela()}), passou(), true});
  c.push_back({"taxa_1001", zip_de({exe(), declarando(um_byte, 1, 1001), sentinela()}),
               recusado("taxa de compressão anormal: x"), true});
  // A declared compressed size of 0 is treated as 1, so 1000 still passes and 1001 refuses.
  c.push_back({"comprimido_0_conta_como_1",
               zip_de({exe(), declarando(um_byte, 0, 1000), sentinela()}), passou(), true});
  c.push_back({"comprimido_0_acima", zip_de({exe(), declarando(um_byte, 0, 1001), sentinela()}),
               recusado("taxa de compressão anormal: x"), true});
  // Folders are exempt from the ratio, even at 0 compressed and 5000 declared.
  c.push_back({"pasta_sem_taxa",
               zip_de({exe(), declarando(pasta_crua("p/"), 0, 5000), sentinela()}), passou(),
               true});

  // A product beyond 64 bits passes (a wrapped one would be 0 and refuse).
  c.push_back({"taxa_que_nao_cabe_em_64_bits",
               zip_de({exe(), declarando(arquivo_guardado("x", "ab"), 2, 5), sentinela()}),
               passou(), true, "app.exe", LimitesZip{1u << 20, 20000, 1ull << 63}});
  // The declared total saturates (a wrapped one would be 0 and pass).
  c.push_back({"total_declarado_satura",
               [] {
                 // Zip64 lets each folder declare 2^63 bytes. The two sum to 2^64, which would
                 // wrap to 0, but saturating at the maximum exceeds the limit of UINT64_MAX - 1.
                 return montar_zip({exe(), declarando(pasta_crua("a/"), 0, 1ull << 63),
                                    declarando(pasta_crua("b/"), 0, 1ull << 63)},
                                   teste::Formato::Zip64);
               },
               recusado("descompactado acima do declarado"), true, "app.exe",
               LimitesZip{UINT64_MAX - 1, 20000, 1000}});

  // 60 bytes of executable plus 40 more total exactly the limit of 100 and pass; 41 more make 101
  // and refuse.
  const std::string exe60(60, 'e');
  c.push_back(
      {"total_igual_ao_limite",
       zip_de({arquivo_guardado("app.exe", exe60), arquivo_guardado("b", std::string(40, 'b'))}),
       ok(exe60), false, "app.exe", LimitesZip{100, 20000, 1000}});
  c.push_back(
      {"total_um_acima",
       zip_de({arquivo_guardado("app.exe", exe60), arquivo_guardado("b", std::string(41, 'b'))}),
       recusado("descompactado acima do declarado"), true, "app.exe",
       LimitesZip{100, 20000, 1000}});
  {
    // Within the declared total, and within the ratio: only the produced bytes tell.
    EntradaCrua grande = arquivo_comprimido("x", std::string(100000, 'a'));
    // 100000 deflated bytes declared as 50000 stay within the total and the ratio. Only counting
    // the output while inflating catches the excess, after a file was begun.
    grande.descompactado = 50000;
    c.push_back({"infla_alem_do_declarado", zip_de({exe(), grande}),
                 recusado("descompactado acima do declarado"), false});
    // A declared size of 0 is not trusted either: the first produced byte is already over it.
    grande.descompactado = 0;
    c.push_back({"declara_zero_e_infla", zip_de({exe(), grande}),
                 recusado("descompactado acima do declarado"), false});
  }
  // The executable is matched case-exactly, so App.exe is extracted but reported missing.
  c.push_back({"executavel_so_como_App_exe",
               zip_de({arquivo_guardado("App.exe", kExe), arquivo_guardado("b", "x")}), ausente(),
               false});
  // An empty executable is accepted and yields the digest of no bytes.
  c.push_back({"executavel_vazio", zip_de({arquivo_guardado("app.exe", "")}),
               Resultado<std::string>(kVazio), false});
  {
    EntradaCrua e = exe();
    // One flipped CRC bit is only found after the data is written, so the error is of the system
    // kind and the folder is not empty.
    e.crc ^= 1;
    c.push_back({"crc_errado", zip_de({e}), sistema("CRC-32 não confere: app.exe"), false});
  }
  {
    EntradaCrua e = arquivo_guardado("x", "1");
    // An unsupported method; the message carries its number, 12.
    e.metodo = teste::kBzip2;
    c.push_back({"bzip2", zip_de({exe(), e}),
                 recusado("método de compressão não suportado (12): x"), true});
    // The method is the reader's business, after every entry passed and the executable
    // was found; still nothing is written.
    c.push_back({"bzip2_sem_executavel", zip_de({e}), ausente(), true});
    // Even before the executable in the archive, the method is refused, since the executable is
    // looked up over all entries first.
    c.push_back({"bzip2_antes_do_executavel", zip_de({e, exe()}),
                 recusado("método de compressão não suportado (12): x"), true});
    // A refused name anywhere wins over the method, because names are checked in the pass over all
    // entries.
    c.push_back({"bzip2_antes_de_nome_recusado", zip_de({exe(), e, sentinela()}), passou(), true});
  }
  {
    EntradaCrua e = arquivo_guardado("x", "1");
    // Bit 0 of the general-purpose flags marks the entry as encrypted.
    e.flags = 1;
    c.push_back({"cifrada", zip_de({exe(), e}), recusado("entrada cifrada"), true});
    // For a single entry, encryption is reported before its link type.
    c.push_back({"cifrada_antes_de_link", zip_de({exe(), com_modo_unix(e, 0120777)}),
                 recusado("entrada cifrada"), true});
    // Both the central and the local name change, so the headers still agree. The bad name is then
    // reported before encryption.
    e.nome = "../x";
    e.nome_local = "../x";
    c.push_back(
        {"nome_antes_de_cifrada", zip_de({exe(), e}), recusado("nome recusado: ../x"), true});
  }
  // The link check on App.exe comes before its case collision with app.exe.
  c.push_back({"link_antes_de_duplicada",
               zip_de({exe(), com_modo_unix(arquivo_guardado("App.exe", ""), 0120777)}),
               recusado("não é arquivo comum (link/dispositivo): App.exe"), true});
  // The collision is reported before the 1 GiB declared size could exceed the total.
  c.push_back({"duplicada_antes_do_total",
               zip_de({exe(), declarando(arquivo_guardado("APP.EXE", ""), 0, 1u << 30)}),
               recusado("entrada duplicada ou que colide por maiúscula: APP.EXE"), true});
  {
    EntradaCrua e = arquivo_guardado("x", "1");
    // A wrong signature where the local header should start.
    e.assinatura_local = 0x08074b50;
    c.push_back({"assinatura_local_errada", zip_de({exe(), e}),
                 recusado("cabeçalho local inválido: x"), true});
    e = arquivo_guardado("x", "1");
    // Central and local names disagree while everything else matches.
    e.nome_local = "y";
    c.push_back({"nome_local_diferente", zip_de({exe(), e}),
                 recusado("cabeçalho local com outro nome: x"), true});
    e = arquivo_guardado("x", "1");
    // Sizes of 1000 for one byte of data point past the end of the archive.
    e.comprimido = 1000;
    e.descompactado = 1000;
    c.push_back(
        {"dados_alem_do_arquivo", zip_de({exe(), e}), recusado("dados fora do arquivo: x"), true});
  }
  const std::string texto = texto_longo();
  // executavel may name a path inside a subfolder, and only that entry's digest is returned.
  c.push_back(
      {"deflate",
       zip_de({arquivo_comprimido("bin/app.exe", texto), arquivo_comprimido("leia.txt", texto)}),
       ok(texto), false, "bin/app.exe"});
  // The Zip64 records must read the same as the plain format.
  c.push_back(
      {"zip64",
       [texto] {
         return montar_zip({exe(), arquivo_comprimido("b/c", texto)}, teste::Formato::Zip64);
       },
       ok(kExe), false});
  {
    // 100 bytes deflated but declared as 200: inflation ends short, and the size check fails after
    // writing.
    EntradaCrua e = arquivo_comprimido("x", std::string(100, 'a'));
    e.descompactado = 200;
    c.push_back({"dados_mais_curtos_que_o_declarado", zip_de({exe(), e}),
                 sistema("tamanho diferente do declarado: x"), false});
    // Twenty 0xff bytes, with the compressed size matching, are not a valid deflate stream.
    e.dados = std::string(20, '\xff');
    e.comprimido = 20;
    c.push_back({"deflate_corrompido", zip_de({exe(), e}),
                 sistema("dados comprimidos inválidos: x"), false});
    // Half of a valid stream, with the compressed size cut to match, ends before its final block.
    e = arquivo_comprimido("x", texto);
    e.dados.resize(e.dados.size() / 2);
    e.comprimido = e.dados.size();
    c.push_back(
        {"deflate_truncado", zip_de({exe(), e}), sistema("dados comprimidos truncados: x"), false});
  }
  // Longer than 22 bytes, the smallest end-of-central-directory record, yet with no zip structure.
  c.push_back({"nao_e_zip",
               [] { return std::string("isto não é um zip, mas tem mais de 22 bytes"); },
               recusado("não é um arquivo zip"), true});
  return c;
}

// gtest prints a parameter through this, so failures show the row's label instead of raw bytes.
void PrintTo(const Caso& caso, std::ostream* saida) { *saida << caso.rotulo; }

class Tabela : public ::testing::TestWithParam<Caso> {};

// Each row extracts into a fresh folder and checks both the exact result and whether anything was
// left behind.
TEST_P(Tabela, ResultadoExatoEDestino) {
  const Caso& caso = GetParam();
  teste::PastaTemporaria tmp;
  const fs::path destino = tmp / "destino";
  // Created before extracting, so is_empty can be asked even when nothing was written.
  fs::create_directory(destino);
  const std::string zip = caso.zip();
  const auto r = extrair_zip(zip, destino, caso.executavel, caso.limites);
  EXPECT_EQ(descrever(r), descrever(caso.esperado));
  EXPECT_EQ(fs::is_empty(destino), caso.destino_vazio);
}

// The index prefix keeps names unique after any byte other than a letter or digit becomes an
// underscore, the only characters gtest accepts in a name.
std::string nome_do_caso(const ::testing::TestParamInfo<Caso>& info) {
  std::string s = std::to_string(info.index) + "_";
  for (char ch : info.param.rotulo) s += (std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  return s;
}

// casos() runs once at registration; each row's archive is built only when its test runs.
INSTANTIATE_TEST_SUITE_P(Zip, Tabela, ::testing::ValuesIn(casos()), nome_do_caso);

}  // namespace
}  // namespace lirno::apps
