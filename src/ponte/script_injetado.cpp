// The injected page interface. Every call goes out as one JSON text through the channel
// with reply; the answer is an envelope whose key says resolve (ok) or reject (erro with
// the command's error object, texto with a refusal text). Events come in as one JSON text
// each, handed only to the callbacks of names that the backend agreed to deliver.
#include "src/ponte/script_injetado.hpp"

namespace lirno::ponte {

namespace {

constexpr std::string_view kScript = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__LIRNO__')) return;
  const canal = window.webkit.messageHandlers.lirno;
  const ouvintes = new Map();

  function invoke(cmd, args) {
    let texto;
    try {
      texto = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e));
    }
    return canal.postMessage(texto).then(function (resposta) {
      const envelope = JSON.parse(resposta);
      if (Object.prototype.hasOwnProperty.call(envelope, 'ok')) return envelope.ok;
      if (Object.prototype.hasOwnProperty.call(envelope, 'erro')) throw envelope.erro;
      throw envelope.texto;
    });
  }

  function listen(nome, callback) {
    return invoke('plugin:event|listen', { event: nome }).then(function () {
      if (!ouvintes.has(nome)) ouvintes.set(nome, []);
      ouvintes.get(nome).push(callback);
      return function () { return invoke('plugin:event|unlisten', { event: nome }); };
    });
  }

  function entregar(texto) {
    const m = JSON.parse(texto);
    for (const cb of (ouvintes.get(m.event) || []).slice()) {
      try { cb({ event: m.event, payload: m.payload }); } catch (e) { console.error(e); }
    }
  }

  Object.defineProperty(window, '__LIRNO_ENTREGAR__', { value: entregar });
  Object.defineProperty(window, '__LIRNO__', {
    enumerable: true,
    value: Object.freeze({
      core: Object.freeze({ invoke: invoke }),
      event: Object.freeze({ listen: listen }),
      app: Object.freeze({ getVersion: function () { return invoke('plugin:app|version', {}); } }),
    }),
  });
})();
)JS";

}  // namespace

std::string_view script_injetado() { return kScript; }

}  // namespace lirno::ponte
