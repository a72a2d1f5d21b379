// The page tests' stand-in for the desktop shell's page interface: the same global object
// (core.invoke, event.listen, app.getVersion), checking every call against the program's own
// permission table and argument keys. Injected before any page script; DADOS and JANELA are
// filled in by tests/ui/apoio.mjs. A refused call is answered as the shell answers it and is
// also recorded, so that a test fails on it unless it expected it. The calling window's label
// comes with the test's address ("__janela"), since one browser page serves several tests, and
// so do the answers a page needs while it loads ("__respostas", JSON values; {"__erro": x}
// rejects with x). With "__esperar" a call that has no answer yet waits until the test gives
// one and releases it (liberar), so that a test decides the order in which answers arrive.
(function (DADOS) {
  'use strict';
  const q = new URLSearchParams(location.search);
  const JANELA = q.get('__janela') || 'principal';
  const ESPERAR = q.get('__esperar') === '1';
  const chamadas = [];
  const violacoes = [];
  const ouvintes = new Map();
  const respostas = Object.assign(Object.create(null), JSON.parse(q.get('__respostas') || '{}'));
  const pendentes = [];

  const admitida = (chave) => (DADOS.janelas[JANELA] || []).includes(chave);

  function recusar(tipo, texto) {
    violacoes.push({ tipo, texto });
    return Promise.reject(texto);
  }

  function descrever(v) {
    if (v === null) return 'null';
    if (typeof v === 'boolean') return 'boolean `' + v + '`';
    if (typeof v === 'number') return (Number.isInteger(v) ? 'integer `' : 'floating point `') + v + '`';
    if (typeof v === 'string') return 'string ' + JSON.stringify(v);
    if (Array.isArray(v)) return 'sequence';
    return 'map';
  }

  function motivoDoTipo(v, tipo) {
    const errado = (esperado, valor) => 'invalid type: ' + descrever(valor) + ', expected ' + esperado;
    if (tipo === 'booleano') return typeof v === 'boolean' ? '' : errado('a boolean', v);
    if (tipo === 'texto') return typeof v === 'string' ? '' : errado('a string', v);
    if (!Array.isArray(v)) return errado('a sequence', v);
    const ruim = v.find((x) => typeof x !== 'string');
    return ruim === undefined ? '' : errado('a string', ruim);
  }

  function conferirArgumentos(nome, args) {
    const declarados = DADOS.comandos[nome] || {};
    for (const chave of Object.keys(declarados)) {
      const prefixo = 'invalid args `' + chave + '` for command `' + nome + '`: ';
      const objeto = args !== null && typeof args === 'object' && !Array.isArray(args);
      if (!objeto || !Object.prototype.hasOwnProperty.call(args, chave)) {
        return prefixo + 'command ' + nome + ' missing required key ' + chave;
      }
      const motivo = motivoDoTipo(args[chave], declarados[chave]);
      if (motivo) return prefixo + motivo;
    }
    return '';
  }

  function invoke(nome, args) {
    const a = args === undefined ? {} : JSON.parse(JSON.stringify(args));
    chamadas.push({ nome, args: a });
    if (!admitida(nome)) return recusar('permissao', 'Command ' + nome + ' not allowed by ACL');
    if (!nome.startsWith('plugin:')) {
      const texto = conferirArgumentos(nome, a);
      if (texto) return recusar('argumentos', texto);
    }
    const r = respostas[nome];
    if (r === undefined) {
      if (ESPERAR) return new Promise((resolve, reject) => pendentes.push({ nome, args: a, resolve, reject }));
      return recusar('sem-resposta', 'the test gave no answer for ' + nome);
    }
    return responder(r, a);
  }

  function responder(r, a) {
    try {
      if (r !== null && typeof r === 'object' && Object.prototype.hasOwnProperty.call(r, '__erro')) {
        return Promise.reject(JSON.parse(JSON.stringify(r.__erro)));
      }
      const valor = typeof r === 'function' ? r(a) : r;
      return Promise.resolve(valor).then((v) => JSON.parse(JSON.stringify(v === undefined ? null : v)));
    } catch (e) {
      // A command's failure: the ErroComando object {codigo, ids}.
      return Promise.reject(JSON.parse(JSON.stringify(e)));
    }
  }

  window.__LIRNO__ = Object.freeze({
    core: Object.freeze({ invoke }),
    event: Object.freeze({
      listen(nome, callback) {
        chamadas.push({ nome: 'plugin:event|listen', args: { event: nome } });
        if (!admitida('plugin:event|listen')) {
          return recusar('permissao', 'Command plugin:event|listen not allowed by ACL');
        }
        if (!ouvintes.has(nome)) ouvintes.set(nome, []);
        ouvintes.get(nome).push(callback);
        // Removing a listener goes through "plugin:event|unlisten", which no window may call.
        return Promise.resolve(() => recusar('permissao', 'Command plugin:event|unlisten not allowed by ACL'));
      },
    }),
    app: Object.freeze({
      getVersion() {
        if (!admitida('plugin:app|version')) {
          return recusar('permissao', 'Command plugin:app|version not allowed by ACL');
        }
        return Promise.resolve('0.1.0');
      },
    }),
  });

  // What the tests reach from their side.
  window.__LIRNO_TESTE__ = {
    chamadas,
    violacoes,
    respostas,
    // The waiting calls' names, oldest first.
    pendentes: () => pendentes.map((p) => p.nome),
    // Answers the waiting calls (of one command, or all) that now have an answer; returns how many.
    liberar(nome) {
      let n = 0;
      for (let i = 0; i < pendentes.length;) {
        const p = pendentes[i];
        if ((nome === undefined || p.nome === nome) && respostas[p.nome] !== undefined) {
          pendentes.splice(i, 1);
          responder(respostas[p.nome], p.args).then(p.resolve, p.reject);
          n += 1;
        } else {
          i += 1;
        }
      }
      return n;
    },
    emitir(nome, payload) {
      for (const cb of ouvintes.get(nome) || []) cb({ event: nome, payload });
    },
  };

  // Policy violations never pass silently, even when the browser reports them nowhere else.
  document.addEventListener('securitypolicyviolation', (e) => {
    violacoes.push({ tipo: 'politica', texto: e.violatedDirective + ' ' + e.blockedURI });
  });
})(__DADOS__);
