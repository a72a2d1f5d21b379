// The agent's trust store: root certificates found by subject name and parsed only when needed.
//
// Parsing all of Debian's ~140 roots costs about 20 ms, as long as the rest of a refresh,
// while a chain needs one or two of them. So the store starts empty and carries a lookup, as
// OpenSSL's hashed certificate folder does: asked for a subject name, it hashes the name,
// finds the built-in roots with that hash in the index made at build time, parses them, keeps
// those whose name really matches in the store and hands one back. OpenSSL asks the lookup
// only for names the store does not already hold, so each root is parsed once per store. The
// extra roots given to the agent are parsed at the first lookup too, so that creating an
// agent parses no certificate at all (the first parse in a process also pays OpenSSL's own
// set-up of its decoders, a few milliseconds).
#include "nucleo/rede/raizes.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "nucleo/rede/raizes_embutidas.hpp"

namespace lirno::rede {

namespace {

std::atomic<std::uint64_t> lidas{0};

// What one store's lookup keeps: the extra roots' text until the first lookup parses it.
struct Extras {
  std::string pem;
  std::once_flag lidas;
};

// Every certificate of a PEM text, handed to `cada` (which takes no reference of its own).
template <class F>
void ler_pem(std::string_view pem, F cada) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (bio == nullptr) return;
  while (X509* certificado = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    lidas.fetch_add(1, std::memory_order_relaxed);
    cada(certificado);
    X509_free(certificado);
  }
  BIO_free(bio);
  ERR_clear_error();  // the end of the text reads as a PEM error
}

// Puts `certificado`, which the store holds, into `ret` without a reference of its own: the
// caller of a lookup copies `ret` and takes its own reference, and never frees `ret` (the
// contract OpenSSL's own folder lookup follows).
int emprestar(X509_OBJECT* ret, X509* certificado) {
  if (X509_OBJECT_set1_X509(ret, certificado) != 1) return 0;
  X509_free(certificado);
  return 1;
}

int procurar_por_nome(X509_LOOKUP* busca, X509_LOOKUP_TYPE tipo, const X509_NAME* nome,
                      X509_OBJECT* ret) {
  if (tipo != X509_LU_X509 || nome == nullptr) return 0;
  X509_STORE* loja = X509_LOOKUP_get_store(busca);
  if (auto* extras = static_cast<Extras*>(X509_LOOKUP_get_method_data(busca))) {
    std::call_once(extras->lidas, [&] {
      ler_pem(extras->pem, [&](X509* certificado) { X509_STORE_add_cert(loja, certificado); });
      extras->pem = std::string();
    });
  }

  int ok = 0;
  const auto hash = static_cast<std::uint32_t>(X509_NAME_hash_ex(nome, nullptr, nullptr, &ok));
  if (ok == 1) {
    const auto indice = indice_das_raizes();
    const auto [de, ate] = std::equal_range(indice.begin(), indice.end(), RaizEmbutida{hash, 0, 0},
                                            [](const RaizEmbutida& a, const RaizEmbutida& b) {
                                              return a.hash_do_nome < b.hash_do_nome;
                                            });
    for (auto raiz = de; raiz != ate; ++raiz) {
      ler_pem(raizes_embutidas().substr(raiz->inicio, raiz->tamanho), [&](X509* certificado) {
        // A hash shared by another name is no match.
        if (X509_NAME_cmp(X509_get_subject_name(certificado), nome) == 0) {
          X509_STORE_add_cert(loja, certificado);
        }
      });
    }
  }
  ERR_clear_error();
  // The store's own copy, whichever of the roots above brought it.
  if (X509_STORE_lock(loja) != 1) return 0;
  X509_OBJECT* objeto =
      X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(loja), X509_LU_X509, nome);
  X509* achada = objeto != nullptr ? X509_OBJECT_get0_X509(objeto) : nullptr;
  X509_STORE_unlock(loja);
  return achada != nullptr ? emprestar(ret, achada) : 0;
}

void liberar_busca(X509_LOOKUP* busca) {
  delete static_cast<Extras*>(X509_LOOKUP_get_method_data(busca));
  X509_LOOKUP_set_method_data(busca, nullptr);
}

X509_LOOKUP_METHOD* metodo_de_busca() {
  // Made once and kept for the life of the process: every store refers to it.
  static X509_LOOKUP_METHOD* const metodo = [] {
    X509_LOOKUP_METHOD* m = X509_LOOKUP_meth_new("lirno: raizes sob demanda");
    if (m != nullptr) {
      X509_LOOKUP_meth_set_get_by_subject(m, procurar_por_nome);
      X509_LOOKUP_meth_set_free(m, liberar_busca);
    }
    return m;
  }();
  return metodo;
}

}  // namespace

X509_STORE* criar_loja_de_raizes(std::string_view extra) {
  X509_LOOKUP_METHOD* metodo = metodo_de_busca();
  if (metodo == nullptr) return nullptr;
  X509_STORE* loja = X509_STORE_new();
  if (loja == nullptr) return nullptr;
  X509_LOOKUP* busca = X509_STORE_add_lookup(loja, metodo);
  if (busca == nullptr) {
    X509_STORE_free(loja);
    return nullptr;
  }
  if (!extra.empty()) {
    auto* extras = new (std::nothrow) Extras;
    if (extras == nullptr) {
      X509_STORE_free(loja);
      return nullptr;
    }
    try {
      extras->pem.assign(extra);
    } catch (const std::bad_alloc&) {
      delete extras;
      X509_STORE_free(loja);
      return nullptr;
    }
    X509_LOOKUP_set_method_data(busca, extras);
  }
  X509_STORE_set_flags(loja, X509_V_FLAG_TRUSTED_FIRST);
  return loja;
}

std::uint64_t raizes_lidas() { return lidas.load(std::memory_order_relaxed); }

}  // namespace lirno::rede
