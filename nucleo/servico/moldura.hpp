// The common frame every catalog and app operation runs in: the operation mutex, a fresh
// context over the state on disk, the saved catalog checked again, the migrations, the lock
// file for changes, the work, the view built after the lock is let go, and the failure
// record.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "nucleo/apps/migracoes.hpp"
#include "nucleo/apps/diario.hpp"
#include "nucleo/operacao/contexto.hpp"
#include "nucleo/operacao/pastas.hpp"
#include "nucleo/operacao/trava.hpp"
#include "nucleo/servico/atualizacao_catalogo.hpp"
#include "nucleo/servico/montar_visao.hpp"
#include "nucleo/servico/servico.hpp"

namespace lirno::servico {

struct Moldura {
  // The name a failure is recorded under; empty records nothing.
  std::string_view nome = {};
  // The app id recorded with a failure.
  std::string_view app = {};
  // The operation changes files or the registry: it runs under the lock file.
  bool trava = false;
  // The operation installs or updates: it needs a usable catalog.
  bool catalogo_utilizavel = false;
  // The catalog is fetched afresh (falling back to the saved one) instead of only read.
  bool atualizar_catalogo = false;
};

template <class R>
struct ValorDoResultado;
template <class T, class E>
struct ValorDoResultado<ResultadoDe<T, E>> {
  using Tipo = T;
};

// Runs the frame around `trabalho`, which gets the context and the held lock (empty when the
// frame takes none) and answers with a `Resultado`; it saves the state itself when it changed
// it. A failure from the lock on is recorded and returned. `depois` runs after the lock is let
// go, still under the mutex, and turns the work's value into the answer.
template <class Trabalho, class Depois>
auto operar(Servico& servico, std::mutex& mutex, const Moldura& m, Trabalho&& trabalho,
            Depois&& depois) {
  using R =
      std::invoke_result_t<Trabalho, operacao::ContextoOperacao&, std::optional<operacao::Trava>&>;
  using Resposta = std::invoke_result_t<Depois, operacao::ContextoOperacao&, R&&>;
  std::lock_guard exclusiva(mutex);
  auto ctx = operacao::abrir_contexto(servico.configuracao(), servico.recursos());
  if (!ctx.ok()) return Resposta(expor_erro(std::move(ctx).erro()));
  if (m.atualizar_catalogo)
    atualizar_com_diagnostico(*ctx);
  else
    (void)operacao::carregar_catalogo_salvo(*ctx);
  apps::executar_migracoes(*ctx);
  R r = [&]() -> R {
    std::optional<operacao::Trava> trava;
    if (m.trava) {
      auto t = apps::tomar_trava(*ctx);
      if (!t.ok()) return std::move(t).erro();
      trava.emplace(std::move(*t));
    }
    if (m.catalogo_utilizavel) {
      if (auto c = operacao::catalogo_utilizavel(*ctx); !c.ok()) return std::move(c).erro();
    }
    return trabalho(*ctx, trava);
  }();
  if (!r.ok()) {
    Erro e = std::move(r).erro();
    if (!m.nome.empty()) servico.registrar_falha(m.nome, m.app, e);
    return Resposta(expor_erro(std::move(e)));
  }
  return depois(*ctx, std::move(r));
}

// An operation that answers with its work's value.
template <class Trabalho>
auto operar(Servico& servico, std::mutex& mutex, const Moldura& m, Trabalho&& trabalho) {
  using R =
      std::invoke_result_t<Trabalho, operacao::ContextoOperacao&, std::optional<operacao::Trava>&>;
  using T = typename ValorDoResultado<R>::Tipo;
  return operar(servico, mutex, m, std::forward<Trabalho>(trabalho),
                [](operacao::ContextoOperacao&, R&& r) -> ResultadoComando<T> {
                  if constexpr (std::is_void_v<T>) {
                    return {};
                  } else {
                    return std::move(*r);
                  }
                });
}

// An operation that answers with the view: its work gives the view's warnings (empty but for
// the update of all apps). The saved catalog is read again, as the work may have changed it.
template <class Trabalho>
ResultadoComando<Visao> operar_com_visao(Servico& servico, std::mutex& mutex, const Moldura& m,
                                         Trabalho&& trabalho) {
  using R =
      std::invoke_result_t<Trabalho, operacao::ContextoOperacao&, std::optional<operacao::Trava>&>;
  return operar(servico, mutex, m, std::forward<Trabalho>(trabalho),
                [&](operacao::ContextoOperacao& ctx, R&& r) -> ResultadoComando<Visao> {
                  (void)operacao::carregar_catalogo_salvo(ctx);
                  return montar_visao(servico, ctx, std::move(*r));
                });
}

}  // namespace lirno::servico
