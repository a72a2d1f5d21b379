// Lirno UI 0.3.5: the pages' shared kit: theme and window placement, tooltips, dialogs,
// toasts, banners, busy buttons, announcements, shortcuts and the controls (dropdown, tabs,
// actions menu, grid/list switch, sortable table, draggable rows, settings panel).
// One plain script, no modules, no dependencies, no network. Every text reaches the page as
// element text, never as markup, and no inline style attribute is ever written: only style
// properties for positions and sizes, which the content security policy allows.
(function () {
  'use strict';

  const doc = document;
  const raiz = doc.documentElement;
  const SVG = 'http://www.w3.org/2000/svg';

  let sequencia = 0;
  const interruptores = [];
  const pilha = [];
  let toastEl = null;
  let toastTimer = 0;
  let regiaoSr = null;
  const atalhos = [];
  let flutuante = null; // the one open dropdown list or actions menu

  function proximoId(prefixo) {
    sequencia += 1;
    return prefixo + sequencia;
  }

  function el(tag, classe, texto) {
    const e = doc.createElement(tag);
    if (classe) e.className = classe;
    if (texto !== undefined && texto !== null) e.textContent = String(texto);
    return e;
  }

  function botao(classe, texto) {
    const b = el('button', classe, texto);
    b.type = 'button';
    return b;
  }

  function imprimivel(e) {
    return e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey;
  }

  // ---- storage and icons ----

  const armazem = {
    ler(chave) {
      try {
        return window.localStorage.getItem(chave);
      } catch (_) {
        return null;
      }
    },
    gravar(chave, texto) {
      try {
        window.localStorage.setItem(chave, texto);
      } catch (_) {
        // The choice then lasts only for this page's life.
      }
    },
  };

  function icone(id, classe) {
    const svg = doc.createElementNS(SVG, 'svg');
    svg.setAttribute('class', classe || 'ln-ico');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    const use = doc.createElementNS(SVG, 'use');
    use.setAttribute('href', '#' + id);
    svg.appendChild(use);
    return svg;
  }

  // ---- theme and window placement ----

  const sistemaEscuro = window.matchMedia('(prefers-color-scheme: dark)');

  function sincronizarInterruptores() {
    const escuro = tema.efetivo() === 'escuro';
    for (const b of interruptores) b.setAttribute('aria-checked', String(escuro));
  }

  const tema = {
    modo() {
      const v = armazem.ler('ln.tema');
      return v === 'claro' || v === 'escuro' ? v : 'auto';
    },
    efetivo() {
      const m = tema.modo();
      if (m !== 'auto') return m;
      return sistemaEscuro.matches ? 'escuro' : 'claro';
    },
    definir(modo, guardar) {
      if (modo === 'claro') raiz.setAttribute('data-theme', 'light');
      else if (modo === 'escuro') raiz.setAttribute('data-theme', 'dark');
      else raiz.removeAttribute('data-theme');
      if (guardar !== false) {
        armazem.gravar('ln.tema', modo === 'claro' || modo === 'escuro' ? modo : 'auto');
      }
      sincronizarInterruptores();
    },
    interruptor() {
      const b = botao('ln-sw');
      b.setAttribute('role', 'switch');
      b.setAttribute('aria-label', 'Tema escuro');
      b.append(icone('ln-sun', 'ln-sun'), icone('ln-moon', 'ln-moon'));
      return tema.ligar(b);
    },
    ligar(b) {
      if (interruptores.includes(b)) return b;
      interruptores.push(b);
      b.setAttribute('aria-checked', String(tema.efetivo() === 'escuro'));
      b.addEventListener('click', () => {
        tema.definir(tema.efetivo() === 'escuro' ? 'claro' : 'escuro');
      });
      return b;
    },
  };
  sistemaEscuro.addEventListener('change', sincronizarInterruptores);

  const janelas = {
    MODOS: { centro: 'Centralizadas', painel: 'Painel lateral' },
    modo() {
      return raiz.getAttribute('data-ln-janelas') === 'painel' ? 'painel' : 'centro';
    },
    definir(modo, guardar) {
      if (modo === 'painel') raiz.setAttribute('data-ln-janelas', 'painel');
      else raiz.removeAttribute('data-ln-janelas');
      if (guardar !== false) armazem.gravar('ln.janelas', modo === 'painel' ? 'painel' : 'centro');
    },
  };

  // ---- tooltips and focus ----

  function dica(e, nome, atalho) {
    e.setAttribute('data-tip', atalho ? nome + ' · ' + atalho : nome);
    e.setAttribute('aria-label', nome);
    if (atalho) e.setAttribute('aria-keyshortcuts', atalho.replace(/Ctrl/g, 'Control'));
    return e;
  }

  // Native selects count too: leaving them out would let Tab walk out of a dialog past one.
  const SELETOR_FOCAVEL =
    'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), ' +
    'select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

  function visivel(e) {
    return e.offsetParent !== null || e === doc.activeElement;
  }

  function focaveis(dentro) {
    return Array.from(dentro.querySelectorAll(SELETOR_FOCAVEL)).filter(visivel);
  }

  function podeFocar(e) {
    if (!e || e === doc.body || !e.isConnected || typeof e.focus !== 'function') return false;
    if (e.closest('[inert]') || e.disabled) return false;
    return e.matches(SELETOR_FOCAVEL) || e.hasAttribute('tabindex');
  }

  function elemento(alvo, dentro) {
    if (!alvo) return null;
    if (typeof alvo !== 'string') return alvo;
    return (dentro && dentro.querySelector(alvo)) || doc.querySelector(alvo);
  }

  // ---- dialogs ----

  function dialogo(opcoes) {
    const o = opcoes || {};
    const anterior = doc.activeElement;
    const obrigatorio = !!o.obrigatorio;
    let fechado = false;
    let pedindo = false;

    const scrim = el('div', 'ln-scrim' + (o.mini ? ' ln-mini' : ''));
    const dlg = el('div', 'ln-dlg' + (o.mini ? ' ln-mini' : '') + (o.largo ? ' ln-lg' : ''));
    dlg.setAttribute('role', obrigatorio ? 'alertdialog' : 'dialog');
    dlg.setAttribute('aria-modal', 'true');
    dlg.tabIndex = -1;
    const idTitulo = proximoId('ln-t');
    dlg.setAttribute('aria-labelledby', idTitulo);

    const hd = el('div', 'ln-dlg-hd' + (obrigatorio ? ' ln-sem-x' : ''));
    const titulo = el('h2', null, o.titulo || '');
    titulo.id = idTitulo;
    hd.appendChild(titulo);
    let fecharBtn = null;
    const handle = { el: dlg, scrim, botoes: [], obrigatorio, fechar, pedirFechar };
    if (!obrigatorio) {
      fecharBtn = botao('ln-ib ln-dlg-x');
      fecharBtn.appendChild(icone('ln-close'));
      dica(fecharBtn, 'Fechar', 'Esc');
      fecharBtn.addEventListener('click', () => pedirFechar());
      hd.appendChild(fecharBtn);
    }

    const corpo = el('div', 'ln-dlg-body');
    corpo.id = idTitulo + '-d';
    if (obrigatorio) dlg.setAttribute('aria-describedby', corpo.id);
    if (o.corpo instanceof Node) corpo.appendChild(o.corpo);
    else if (o.corpo !== undefined && o.corpo !== null) corpo.appendChild(el('p', null, o.corpo));
    dlg.append(hd, corpo);

    if (o.acoes && o.acoes.length) {
      const ft = el('div', 'ln-dlg-ft');
      for (const a of o.acoes) {
        const extra = a.tipo === 'pri' ? ' ln-pri' : a.tipo === 'perigo' ? ' ln-danger' : '';
        const b = botao('ln-btn' + extra, a.rotulo);
        b.addEventListener('click', () => {
          const r = a.aoClicar ? a.aoClicar(b, handle) : undefined;
          if (a.fecha === false) return;
          if (r && typeof r.then === 'function') {
            r.then((v) => { if (v !== false) fechar(); }, () => {});
            return;
          }
          if (r !== false) fechar();
        });
        handle.botoes.push(b);
        ft.appendChild(b);
      }
      dlg.appendChild(ft);
    }
    if (obrigatorio) dlg.setAttribute('data-obrigatorio', '');
    scrim.appendChild(dlg);

    const inertes = [];
    for (const filho of Array.from(doc.body.children)) {
      if (filho === scrim || filho.inert) continue;
      if (filho.tagName === 'SCRIPT' || filho.tagName === 'STYLE') continue;
      const classe = filho.getAttribute('class') || '';
      if (/ln-toast|ln-menu|ln-sr|ln-guia/.test(classe)) continue;
      filho.inert = true;
      inertes.push(filho);
    }
    doc.body.appendChild(scrim);
    pilha.push(handle);

    const inicial = elemento(o.foco, dlg) || focaveis(corpo)[0] || handle.botoes[0] ||
      (obrigatorio ? dlg : fecharBtn);
    if (inicial) inicial.focus();

    function fechar() {
      if (fechado) return;
      fechado = true;
      const i = pilha.indexOf(handle);
      if (i >= 0) pilha.splice(i, 1);
      scrim.remove();
      for (const f of inertes) f.inert = false;
      let alvo = podeFocar(anterior) ? anterior : elemento(o.focoAoFechar);
      const topo = pilha[pilha.length - 1];
      if (topo && !(alvo && topo.el.contains(alvo))) {
        alvo = focaveis(topo.el)[0] || topo.el;
      } else if (!alvo || !alvo.isConnected) {
        alvo = focaveis(doc.body)[0] || null;
      }
      if (alvo) alvo.focus();
      if (o.aoFechar) o.aoFechar();
    }

    function pedirFechar() {
      if (fechado || pedindo || obrigatorio) return;
      if (o.confirmarSaida && o.confirmarSaida()) {
        pedindo = true;
        confirmar({
          titulo: 'Descartar o que foi digitado?',
          texto: 'Há texto digitado nesta janela que ainda não foi salvo.',
          ok: 'Descartar',
          cancelar: 'Continuar editando',
          perigo: true,
        }).then((sim) => {
          pedindo = false;
          if (sim) fechar();
        });
        return;
      }
      fechar();
    }

    return handle;
  }

  function confirmar(opcoes) {
    const o = opcoes || {};
    return new Promise((resolver) => {
      let ok = false;
      const d = dialogo({
        titulo: o.titulo || 'Confirmar',
        corpo: o.texto,
        mini: true,
        acoes: [
          { rotulo: o.cancelar || 'Cancelar' },
          { rotulo: o.ok || 'Confirmar', tipo: o.perigo ? 'perigo' : 'pri', aoClicar: () => { ok = true; } },
        ],
        aoFechar: () => resolver(ok),
      });
      if (o.perigo) d.botoes[0].focus();
    });
  }

  function topoDaPilha() {
    return pilha[pilha.length - 1] || null;
  }

  // ---- feedback ----

  function toast(texto, opcoes) {
    const o = opcoes || {};
    if (!toastEl) {
      toastEl = el('div', 'ln-toast');
      toastEl.hidden = true;
      toastEl.setAttribute('role', 'status');
      toastEl.setAttribute('aria-atomic', 'true');
      doc.body.appendChild(toastEl);
    }
    clearTimeout(toastTimer);
    toastTimer = 0;
    toastEl.className = 'ln-toast' + (o.tipo === 'ok' ? ' ln-ok' : o.tipo === 'erro' ? ' ln-bad' : '');
    toastEl.setAttribute('aria-live', o.tipo === 'erro' ? 'assertive' : 'polite');
    const partes = [el('span', 'ln-toast-t', texto)];
    if (o.acao) {
      const b = botao('ln-toast-b', o.acao.rotulo);
      b.addEventListener('click', () => {
        toast.fechar();
        if (o.acao.aoClicar) o.acao.aoClicar();
      });
      partes.push(b);
    }
    const x = botao('ln-toast-x');
    x.setAttribute('aria-label', 'Fechar aviso');
    x.appendChild(icone('ln-close'));
    x.addEventListener('click', () => toast.fechar());
    partes.push(x);
    toastEl.replaceChildren(...partes);
    toastEl.hidden = false;
    if (o.tipo !== 'erro') {
      toastTimer = setTimeout(toast.fechar, typeof o.ms === 'number' ? o.ms : 5000);
    }
  }
  toast.fechar = function () {
    clearTimeout(toastTimer);
    toastTimer = 0;
    if (toastEl) toastEl.hidden = true;
  };

  const conteudosGuardados = new WeakMap();

  function ocupado(b, ligado, rotulo) {
    const ja = b.classList.contains('ln-busy');
    if (ligado) {
      if (ja) return;
      conteudosGuardados.set(b, Array.from(b.childNodes));
      b.classList.add('ln-busy');
      b.setAttribute('aria-busy', 'true');
      b.setAttribute('aria-disabled', 'true');
      if (rotulo) b.replaceChildren(doc.createTextNode(rotulo));
      return;
    }
    if (!ja) return;
    b.classList.remove('ln-busy');
    b.removeAttribute('aria-busy');
    b.removeAttribute('aria-disabled');
    const nos = conteudosGuardados.get(b);
    conteudosGuardados.delete(b);
    if (nos) b.replaceChildren(...nos);
  }

  // A busy control swallows every click, from the mouse or from the keyboard.
  doc.addEventListener('click', (e) => {
    const t = e.target;
    if (t && t.closest && t.closest('.ln-busy')) {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  }, true);

  function faixa(opcoes) {
    const estado = Object.assign({ tipo: 'aviso', texto: '', acoes: [], fechavel: false }, opcoes);
    const banda = el('div', 'ln-band');
    const api = {
      el: banda,
      definir(campos) {
        Object.assign(estado, campos);
        banda.hidden = false;
        desenhar();
      },
      fechar() {
        banda.hidden = true;
      },
    };
    function desenhar() {
      const extra = { aviso: ' ln-warn', erro: ' ln-bad', ok: ' ln-ok' }[estado.tipo] || '';
      banda.className = 'ln-band' + extra;
      banda.setAttribute('role', estado.tipo === 'erro' ? 'alert' : 'status');
      const partes = [el('span', 'ln-band-t', estado.texto)];
      for (const a of estado.acoes || []) {
        const b = botao('ln-band-b', a.rotulo);
        b.addEventListener('click', () => { if (a.aoClicar) a.aoClicar(api); });
        partes.push(b);
      }
      if (estado.fechavel) {
        const x = botao('ln-ib');
        x.appendChild(icone('ln-close'));
        dica(x, 'Fechar aviso');
        x.addEventListener('click', () => {
          api.fechar();
          if (estado.aoFechar) estado.aoFechar(api);
        });
        partes.push(x);
      }
      banda.replaceChildren(...partes);
    }
    desenhar();
    if (estado.em) estado.em.insertBefore(banda, estado.em.firstChild);
    return api;
  }

  function anuncia(texto) {
    if (!regiaoSr) {
      regiaoSr = el('div', 'ln-sr');
      regiaoSr.setAttribute('role', 'status');
      regiaoSr.setAttribute('aria-live', 'polite');
      regiaoSr.setAttribute('aria-atomic', 'true');
      doc.body.appendChild(regiaoSr);
    }
    // Emptied first, so that the same sentence twice is announced twice.
    regiaoSr.textContent = '';
    regiaoSr.appendChild(doc.createTextNode(String(texto)));
  }

  // ---- keyboard ----

  function atalho(combinacao, funcao) {
    const partes = String(combinacao).split('+');
    const tecla = partes.pop().toLowerCase();
    atalhos.push({
      tecla,
      ctrl: partes.includes('Ctrl'),
      shift: partes.includes('Shift'),
      alt: partes.includes('Alt'),
      funcao,
    });
  }

  function prenderTab(e) {
    const topo = topoDaPilha();
    if (!topo) return;
    const lista = focaveis(topo.el);
    if (!lista.length) {
      e.preventDefault();
      return;
    }
    const atual = doc.activeElement;
    const dentro = topo.el.contains(atual);
    const primeiro = lista[0];
    const ultimo = lista[lista.length - 1];
    if (e.shiftKey) {
      if (!dentro || atual === primeiro) {
        e.preventDefault();
        ultimo.focus();
      }
    } else if (!dentro || atual === ultimo) {
      e.preventDefault();
      primeiro.focus();
    }
  }

  doc.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      if (e.defaultPrevented) return;
      for (const t of doc.querySelectorAll('[data-tip]')) {
        if (t.matches(':hover') || t.matches(':focus-visible')) t.classList.add('ln-tip-off');
      }
      const topo = topoDaPilha();
      if (topo) {
        e.preventDefault();
        topo.pedirFechar();
      }
      return;
    }
    if (e.key === 'Tab') {
      if (!e.defaultPrevented) prenderTab(e);
      return;
    }
    if (e.defaultPrevented) return;
    if (pilha.some((d) => d.obrigatorio)) return;
    const tecla = e.key.toLowerCase();
    const ctrl = e.ctrlKey || e.metaKey;
    for (const a of atalhos) {
      if (a.tecla === tecla && a.ctrl === ctrl && a.shift === e.shiftKey && a.alt === e.altKey) {
        e.preventDefault();
        a.funcao(e);
        return;
      }
    }
  });

  function soltarDica(e) {
    const t = e.target;
    if (!t || !t.classList) return;
    if (e.type === 'mouseout' && e.relatedTarget && t.contains(e.relatedTarget)) return;
    t.classList.remove('ln-tip-off');
  }
  doc.addEventListener('mouseout', soltarDica, true);
  doc.addEventListener('focusout', soltarDica, true);

  doc.addEventListener('focusin', (e) => {
    const topo = topoDaPilha();
    const t = e.target;
    if (!topo || !t || !t.closest) return;
    if (topo.scrim.contains(t) || t.closest('.ln-menu, .ln-toast')) return;
    (focaveis(topo.el)[0] || topo.el).focus();
  });

  function iniciar(opcoes) {
    const o = opcoes || {};
    if (armazem.ler('ln.janelas') === 'painel') janelas.definir('painel', false);
    const modo = tema.modo();
    if (modo !== 'auto') tema.definir(modo, false);
    if (o.interruptor) tema.ligar(o.interruptor);
    for (const e of doc.querySelectorAll('[data-tip]')) {
      if (!e.hasAttribute('aria-label') && !e.textContent.trim()) {
        e.setAttribute('aria-label', e.getAttribute('data-tip').split(' · ')[0]);
      }
    }
  }

  // ---- floating lists (dropdown list, actions menu) ----

  function posicionar(lista, alvo, tipo) {
    const r = alvo.getBoundingClientRect();
    const largura = window.innerWidth;
    const altura = window.innerHeight;
    let esquerda;
    if (tipo === 'menu') {
      const w = Math.max(170, lista.offsetWidth);
      esquerda = Math.max(8, Math.min(r.right - w, largura - w - 8));
    } else {
      lista.style.minWidth = Math.max(120, r.width) + 'px';
      const w = lista.offsetWidth;
      esquerda = Math.max(8, Math.min(r.left, largura - w - 8));
    }
    const h = lista.offsetHeight;
    let topo = r.bottom + 4;
    if (r.bottom + 4 + h > altura - 8 && r.top - 4 - h > 8) topo = r.top - 4 - h;
    lista.style.left = esquerda + 'px';
    lista.style.top = topo + 'px';
  }

  function abrirFlutuante(f) {
    if (flutuante && flutuante !== f) flutuante.fechar(false);
    flutuante = f;
  }

  function largarFlutuante(f) {
    if (flutuante === f) flutuante = null;
  }

  doc.addEventListener('mousedown', (e) => {
    const f = flutuante;
    if (!f || f.cont.contains(e.target) || f.botao.contains(e.target)) return;
    f.fechar(false);
  }, true);
  window.addEventListener('resize', () => { if (flutuante) flutuante.fechar(false); });
  doc.addEventListener('scroll', (e) => {
    const f = flutuante;
    // Focusing the list may scroll: the first 250 ms after opening do not count.
    if (!f || Date.now() - f.abertoEm < 250) return;
    if (e.target instanceof Node && f.cont.contains(e.target)) return;
    f.fechar(false);
  }, true);

  // Type-ahead: letters typed within 600 ms are sought together, from the current entry; one
  // letter moves on from the current entry, so that the same letter again finds the next match
  // (also when it is typed again within 600 ms: "bb" seeks the next "b", as people expect).
  function buscaDigitada() {
    let buffer = '';
    let timer = 0;
    return function (tecla, textos, atual) {
      clearTimeout(timer);
      buffer += tecla.toLowerCase();
      timer = setTimeout(() => { buffer = ''; }, 600);
      const n = textos.length;
      if (!n) return -1;
      const umaLetra = Array.from(buffer).every((c) => c === buffer[0]);
      const busca = umaLetra ? buffer[0] : buffer;
      const inicio = atual < 0 ? 0 : umaLetra ? atual + 1 : atual;
      for (let k = 0; k < n; k += 1) {
        const i = (inicio + k) % n;
        if (String(textos[i]).toLowerCase().startsWith(busca)) return i;
      }
      return -1;
    };
  }

  // ---- dropdown ----

  function normalizarOpcoes(lista) {
    return (lista || []).map((op) => {
      if (op !== null && typeof op === 'object') {
        const valor = String(op.valor);
        return { valor, texto: op.texto === undefined || op.texto === null ? valor : String(op.texto) };
      }
      return { valor: String(op), texto: String(op) };
    });
  }

  function dropdown(opcoes) {
    const o = opcoes || {};
    let lista = normalizarOpcoes(o.opcoes);
    let valor = null;
    let desabilitado = !!o.desabilitado;
    let aberto = null;
    const digitar = buscaDigitada();

    const b = botao('ln-sel' + (o.auto ? ' ln-auto' : ''));
    b.setAttribute('role', 'combobox');
    b.setAttribute('aria-haspopup', 'listbox');
    b.setAttribute('aria-expanded', 'false');
    const texto = el('span', 'ln-sel-t');
    b.append(texto, icone('ln-chevron-down'));

    const indiceSelecionado = () => lista.findIndex((op) => op.valor === valor);

    function pintar() {
      const i = indiceSelecionado();
      const t = i >= 0 ? lista[i].texto : '';
      texto.textContent = i >= 0 ? t : ' ';
      b.disabled = desabilitado;
      if (o.rotulo) b.setAttribute('aria-label', i >= 0 ? o.rotulo + ': ' + t : o.rotulo);
      else b.removeAttribute('aria-label');
      b.title = t;
    }

    function escolherPrimeiroSeFaltar() {
      if (!lista.some((op) => op.valor === valor)) valor = lista.length ? lista[0].valor : null;
    }

    function marcar(pos, peloTeclado) {
      const a = aberto;
      a.marcado = pos;
      const itens = a.ul.children;
      for (const li of itens) li.classList.remove('ln-at');
      const foco = a.q || b;
      if (pos < 0 || !a.visiveis.length) {
        foco.removeAttribute('aria-activedescendant');
        return;
      }
      const li = itens[pos];
      li.classList.add('ln-at');
      foco.setAttribute('aria-activedescendant', li.id);
      if (peloTeclado) li.scrollIntoView({ block: 'nearest' });
    }

    function filtrar(t) {
      const a = aberto;
      const busca = String(t).trim().toLowerCase();
      a.visiveis = [];
      const itens = [];
      lista.forEach((op, i) => {
        if (!op.texto.toLowerCase().includes(busca)) return;
        const li = el('li', 'ln-opt');
        li.id = a.cont.id + '-o' + i;
        li.setAttribute('role', 'option');
        li.setAttribute('aria-selected', String(op.valor === valor));
        li.dataset.indice = String(i);
        li.append(el('span', 'ln-opt-t', op.texto), icone('ln-check'));
        a.visiveis.push(i);
        itens.push(li);
      });
      if (!itens.length) {
        const li = el('li', 'ln-opt ln-no', 'Nada encontrado');
        li.setAttribute('role', 'option');
        li.setAttribute('aria-disabled', 'true');
        itens.push(li);
      }
      a.ul.replaceChildren(...itens);
      const sel = a.visiveis.indexOf(indiceSelecionado());
      marcar(sel >= 0 ? sel : a.visiveis.length ? 0 : -1, false);
    }

    function escolher(i) {
      const antes = valor;
      valor = lista[i].valor;
      pintar();
      fechar(true);
      if (valor !== antes) {
        b.dispatchEvent(new Event('change', { bubbles: true }));
        if (o.aoMudar) o.aoMudar(valor, controle);
      }
    }

    function abrir() {
      if (desabilitado || !lista.length || aberto) return;
      const cont = el('div', 'ln-menu');
      cont.id = proximoId('ln-m');
      let q = null;
      if (o.busca === true || (o.busca !== false && lista.length > 12)) {
        q = el('input', 'ln-menu-q');
        q.type = 'text';
        q.setAttribute('role', 'searchbox');
        q.setAttribute('aria-label', 'Filtrar opções');
        q.placeholder = 'Filtrar…';
        q.autocomplete = 'off';
        cont.appendChild(q);
      }
      const ul = el('ul', 'ln-menu-l');
      ul.setAttribute('role', 'listbox');
      ul.id = cont.id + '-ul';
      if (o.rotulo) ul.setAttribute('aria-label', o.rotulo);
      cont.appendChild(ul);
      const f = { cont, botao: b, abertoEm: Date.now(), fechar: (foco) => fechar(foco) };
      abrirFlutuante(f);
      aberto = { cont, q, ul, visiveis: [], marcado: -1, flutuante: f };
      doc.body.appendChild(cont);
      filtrar('');
      posicionar(cont, b, 'dropdown');
      b.setAttribute('aria-expanded', 'true');
      b.setAttribute('aria-controls', ul.id);
      cont.addEventListener('mousedown', (e) => { if (e.target !== q) e.preventDefault(); });
      ul.addEventListener('click', (e) => {
        const li = e.target.closest('.ln-opt');
        if (li && !li.classList.contains('ln-no')) escolher(Number(li.dataset.indice));
      });
      ul.addEventListener('mouseover', (e) => {
        const li = e.target.closest('.ln-opt');
        if (!li || li.classList.contains('ln-no') || !aberto) return;
        marcar(aberto.visiveis.indexOf(Number(li.dataset.indice)), false);
      });
      if (q) {
        q.addEventListener('input', () => filtrar(q.value));
        q.addEventListener('keydown', teclaAberto);
        q.addEventListener('blur', talvezFechar);
        q.focus();
      }
    }

    function fechar(foco) {
      if (!aberto) return;
      const a = aberto;
      aberto = null;
      largarFlutuante(a.flutuante);
      a.cont.remove();
      b.setAttribute('aria-expanded', 'false');
      b.removeAttribute('aria-controls');
      b.removeAttribute('aria-activedescendant');
      if (foco) b.focus();
    }

    function talvezFechar() {
      setTimeout(() => {
        if (!aberto) return;
        const ativo = doc.activeElement;
        if (ativo === b || aberto.cont.contains(ativo)) return;
        fechar(false);
      }, 0);
    }

    function teclaAberto(e) {
      const a = aberto;
      if (!a) return;
      const n = a.visiveis.length;
      switch (e.key) {
        case 'Escape':
          e.preventDefault();
          e.stopPropagation();
          fechar(true);
          return;
        case 'Tab':
          // The focus goes back to the button, and the Tab moves on from there.
          fechar(true);
          return;
        case 'ArrowDown':
          e.preventDefault();
          if (n) marcar(Math.min(n - 1, a.marcado + 1), true);
          return;
        case 'ArrowUp':
          e.preventDefault();
          if (n) marcar(Math.max(0, a.marcado - 1), true);
          return;
        case 'Home':
        case 'End':
          if (a.q) return;
          e.preventDefault();
          if (n) marcar(e.key === 'Home' ? 0 : n - 1, true);
          return;
        case 'PageDown':
          e.preventDefault();
          if (n) marcar(Math.min(n - 1, Math.max(0, a.marcado) + 8), true);
          return;
        case 'PageUp':
          e.preventDefault();
          if (n) marcar(Math.max(0, a.marcado - 8), true);
          return;
        case 'Enter':
          e.preventDefault();
          if (n && a.marcado >= 0) escolher(a.visiveis[a.marcado]);
          return;
        case ' ':
          if (a.q) return;
          e.preventDefault();
          if (n && a.marcado >= 0) escolher(a.visiveis[a.marcado]);
          return;
        default:
      }
      if (!a.q && imprimivel(e)) {
        e.preventDefault();
        const p = digitar(e.key, a.visiveis.map((i) => lista[i].texto), a.marcado);
        if (p >= 0) marcar(p, true);
      }
    }

    b.addEventListener('keydown', (e) => {
      if (aberto) {
        teclaAberto(e);
        return;
      }
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp' || e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        abrir();
        return;
      }
      if (imprimivel(e)) {
        e.preventDefault();
        const i = digitar(e.key, lista.map((op) => op.texto), indiceSelecionado());
        if (i >= 0) escolher(i);
      }
    });
    b.addEventListener('click', () => { if (aberto) fechar(true); else abrir(); });
    b.addEventListener('blur', talvezFechar);

    const controle = {
      el: b,
      get valor() {
        return valor === null ? '' : valor;
      },
      set valor(v) {
        const t = String(v);
        valor = lista.some((op) => op.valor === t) ? t : null;
        pintar();
      },
      get desabilitado() {
        return desabilitado;
      },
      set desabilitado(v) {
        desabilitado = !!v;
        if (desabilitado) fechar(false);
        pintar();
      },
      definirOpcoes(nova) {
        lista = normalizarOpcoes(nova);
        escolherPrimeiroSeFaltar();
        pintar();
        if (aberto) {
          if (lista.length) filtrar(aberto.q ? aberto.q.value : '');
          else fechar(false);
        }
      },
      abrir,
      fechar,
    };

    valor = o.valor === undefined || o.valor === null ? null : String(o.valor);
    escolherPrimeiroSeFaltar();
    pintar();
    return controle;
  }

  dropdown.de = function (select, opcoes) {
    const o = opcoes || {};
    let rotulo = o.rotulo || select.getAttribute('aria-label') || '';
    const rotuloEl = select.id ? doc.querySelector('label[for="' + CSS.escape(select.id) + '"]') : null;
    if (!rotulo && rotuloEl) rotulo = rotuloEl.textContent.trim();
    const controle = dropdown({
      rotulo: rotulo || undefined,
      busca: o.busca,
      auto: o.auto,
      opcoes: Array.from(select.options).map((op) => ({ valor: op.value, texto: op.textContent.trim() })),
      valor: select.value,
      desabilitado: select.disabled,
      aoMudar(v, c) {
        select.value = v;
        select.dispatchEvent(new Event('input', { bubbles: true }));
        select.dispatchEvent(new Event('change', { bubbles: true }));
        if (o.aoMudar) o.aoMudar(v, c);
      },
    });
    select.hidden = true;
    select.setAttribute('aria-hidden', 'true');
    select.tabIndex = -1;
    select.after(controle.el);
    if (rotuloEl) {
      rotuloEl.addEventListener('click', (e) => {
        e.preventDefault();
        controle.el.focus();
      });
    }
    return controle;
  };

  // ---- tabs ----

  function milhares(n) {
    const inteiro = Math.trunc(Number(n) || 0);
    const sinal = inteiro < 0 ? '-' : '';
    return sinal + String(Math.abs(inteiro)).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  }

  function abas(opcoes) {
    const o = opcoes || {};
    const lista = o.abas || [];
    const cont = el('div', 'ln-tabs');
    cont.setAttribute('role', 'tablist');
    if (o.rotulo) cont.setAttribute('aria-label', o.rotulo);
    const botoes = new Map();
    const inicial = lista.find((a) => a.id === o.ativa) || lista[0];
    let ativa = inicial ? inicial.id : null;

    for (const a of lista) {
      const b = botao('ln-tab');
      b.setAttribute('role', 'tab');
      b.id = 'ln-tab-' + a.id;
      if (a.painel) b.setAttribute('aria-controls', a.painel);
      b.appendChild(doc.createTextNode(a.rotulo));
      if (a.contagem !== undefined && a.contagem !== null) b.appendChild(el('span', 'ln-n', milhares(a.contagem)));
      b.addEventListener('click', () => ativar(a.id, false));
      botoes.set(a.id, b);
      cont.appendChild(b);
    }

    function pintar() {
      for (const [id, b] of botoes) {
        b.setAttribute('aria-selected', String(id === ativa));
        b.tabIndex = id === ativa ? 0 : -1;
      }
    }

    function ativar(id, focar) {
      if (!botoes.has(id)) return;
      const mudou = id !== ativa;
      ativa = id;
      pintar();
      if (focar) botoes.get(id).focus();
      if (mudou && o.aoMudar) o.aoMudar(id);
    }

    cont.addEventListener('keydown', (e) => {
      const ids = Array.from(botoes.keys());
      if (!ids.length) return;
      const i = ids.indexOf(ativa);
      let j;
      if (e.key === 'ArrowRight') j = (i + 1) % ids.length;
      else if (e.key === 'ArrowLeft') j = (i - 1 + ids.length) % ids.length;
      else if (e.key === 'Home') j = 0;
      else if (e.key === 'End') j = ids.length - 1;
      else return;
      e.preventDefault();
      ativar(ids[j], true);
    });

    pintar();
    return {
      el: cont,
      get ativa() {
        return ativa;
      },
      set ativa(id) {
        if (!botoes.has(id)) return;
        ativa = id;
        pintar();
      },
      definirContagem(id, n) {
        const b = botoes.get(id);
        if (!b) return;
        let span = b.querySelector('.ln-n');
        if (!span) {
          span = el('span', 'ln-n');
          b.appendChild(span);
        }
        span.textContent = milhares(n);
      },
    };
  }

  // ---- actions menu ----

  function menu(opcoes) {
    const o = opcoes || {};
    const rotulo = o.rotulo || 'Mais ações';
    let itens = o.itens || [];
    let aberto = null;
    const digitar = buscaDigitada();

    const b = botao('ln-ib');
    b.setAttribute('aria-haspopup', 'menu');
    b.setAttribute('aria-expanded', 'false');
    b.appendChild(icone(o.icone || 'ln-more'));
    dica(b, rotulo);

    function abrir(ultimo) {
      if (aberto || b.disabled) return;
      const cont = el('div', 'ln-menu ln-acoes');
      cont.id = proximoId('ln-m');
      const bloco = el('div');
      bloco.setAttribute('role', 'menu');
      bloco.setAttribute('aria-label', rotulo);
      const entradas = [];
      for (const it of itens) {
        if (it.separador) {
          const hr = el('hr');
          hr.setAttribute('role', 'separator');
          bloco.appendChild(hr);
          continue;
        }
        const mi = botao('ln-mi' + (it.perigo ? ' ln-danger' : ''), it.rotulo);
        mi.setAttribute('role', 'menuitem');
        mi.tabIndex = -1;
        if (it.desabilitado) mi.setAttribute('aria-disabled', 'true');
        if (it.dica) mi.title = it.dica;
        mi.addEventListener('click', () => {
          if (it.desabilitado) return;
          fechar(true);
          if (it.aoClicar) it.aoClicar();
        });
        entradas.push({ mi, it });
        bloco.appendChild(mi);
      }
      cont.appendChild(bloco);
      const f = { cont, botao: b, abertoEm: Date.now(), fechar: (foco) => fechar(foco) };
      abrirFlutuante(f);
      aberto = { cont, entradas, flutuante: f };
      doc.body.appendChild(cont);
      posicionar(cont, b, 'menu');
      b.setAttribute('aria-expanded', 'true');
      cont.addEventListener('keydown', tecla);
      const habilitadas = entradas.filter((x) => !x.it.desabilitado);
      let alvo = ultimo ? habilitadas[habilitadas.length - 1] : habilitadas[0];
      if (!alvo && !ultimo) alvo = entradas[0];
      if (alvo) alvo.mi.focus();
    }

    function fechar(foco) {
      if (!aberto) return;
      const a = aberto;
      aberto = null;
      largarFlutuante(a.flutuante);
      a.cont.remove();
      b.setAttribute('aria-expanded', 'false');
      if (foco) b.focus();
    }

    function tecla(e) {
      if (!aberto) return;
      const lista = aberto.entradas.map((x) => x.mi);
      const n = lista.length;
      const i = lista.indexOf(doc.activeElement);
      let j = -1;
      switch (e.key) {
        case 'Escape':
          e.preventDefault();
          e.stopPropagation();
          fechar(true);
          return;
        case 'Tab':
          fechar(true);
          return;
        case 'ArrowDown':
          j = i < 0 ? 0 : (i + 1) % n;
          break;
        case 'ArrowUp':
          j = i < 0 ? n - 1 : (i - 1 + n) % n;
          break;
        case 'Home':
          j = 0;
          break;
        case 'End':
          j = n - 1;
          break;
        default:
          if (imprimivel(e) && e.key !== ' ') {
            e.preventDefault();
            const p = digitar(e.key, aberto.entradas.map((x) => x.it.rotulo), i);
            if (p >= 0) lista[p].focus();
          }
          return;
      }
      e.preventDefault();
      if (n) lista[j].focus();
    }

    b.addEventListener('click', () => { if (aberto) fechar(true); else abrir(false); });
    b.addEventListener('keydown', (e) => {
      if (aberto) return;
      if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
        e.preventDefault();
        abrir(e.key === 'ArrowUp');
      }
    });

    return {
      el: b,
      abrir: (ultimo) => abrir(!!ultimo),
      fechar,
      definirItens(lista) {
        itens = lista || [];
      },
    };
  }

  // ---- grid/list switch ----

  function visao(opcoes) {
    const o = opcoes || {};
    let valor = o.valor === 'lista' ? 'lista' : 'grade';
    const cont = el('div', 'ln-visao');
    cont.setAttribute('role', 'group');
    cont.setAttribute('aria-label', o.rotulo || 'Visão');
    const grade = botao('ln-ib');
    grade.appendChild(icone('ln-grid'));
    dica(grade, 'Em grade');
    const lista = botao('ln-ib');
    lista.appendChild(icone('ln-list'));
    dica(lista, 'Em lista');
    cont.append(grade, lista);
    function pintar() {
      grade.setAttribute('aria-pressed', String(valor === 'grade'));
      lista.setAttribute('aria-pressed', String(valor === 'lista'));
    }
    function trocar(v) {
      if (v === valor) return;
      valor = v;
      pintar();
      if (o.aoMudar) o.aoMudar(valor);
    }
    grade.addEventListener('click', () => trocar('grade'));
    lista.addEventListener('click', () => trocar('lista'));
    pintar();
    return {
      el: cont,
      get valor() {
        return valor;
      },
      set valor(v) {
        valor = v === 'lista' ? 'lista' : 'grade';
        pintar();
      },
    };
  }

  // ---- sortable table ----

  function tabela(t, opcoes) {
    const o = opcoes || {};
    const cabecas = Array.from(t.querySelectorAll('th[data-ordem]'));
    const linhas = () => Array.from(t.querySelectorAll('tbody tr.ln-clic'));

    function marcar(chave, dir) {
      for (const th of cabecas) {
        const ordem = th.getAttribute('data-ordem') === chave;
        th.setAttribute('aria-sort', ordem ? (dir === 'desc' ? 'descending' : 'ascending') : 'none');
      }
    }

    for (const th of cabecas) {
      if (!th.hasAttribute('aria-sort')) th.setAttribute('aria-sort', 'none');
      const b = botao('ln-th-b');
      b.append(doc.createTextNode(th.textContent.trim()), icone('ln-chevron-down'));
      th.replaceChildren(b);
      b.addEventListener('click', () => {
        const chave = th.getAttribute('data-ordem');
        const dir = th.getAttribute('aria-sort') === 'ascending' ? 'desc' : 'asc';
        marcar(chave, dir);
        if (o.aoOrdenar) o.aoOrdenar(chave, dir);
      });
    }

    function selecionar(linha) {
      for (const r of linhas()) {
        if (r === linha) r.setAttribute('aria-selected', 'true');
        else r.removeAttribute('aria-selected');
      }
    }

    function abrirLinha(linha) {
      if (o.selecionavel) selecionar(linha);
      if (o.aoAbrir) o.aoAbrir(linha);
    }

    t.addEventListener('click', (e) => {
      const linha = e.target.closest('tr.ln-clic');
      if (!linha || !t.contains(linha) || !linha.parentElement || linha.parentElement.tagName !== 'TBODY') return;
      const interno = e.target.closest('button, a, input, select, textarea, [role="menuitem"]');
      if (interno && linha.contains(interno)) return;
      abrirLinha(linha);
    });

    t.addEventListener('keydown', (e) => {
      const linha = e.target;
      if (!linha.matches || !linha.matches('tbody tr.ln-clic')) return;
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        abrirLinha(linha);
        return;
      }
      if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
      e.preventDefault();
      const todas = linhas();
      const i = todas.indexOf(linha);
      const j = e.key === 'ArrowDown' ? i + 1 : i - 1;
      if (j >= 0 && j < todas.length) todas[j].focus();
    });

    return { ordenar: marcar, selecionar };
  }

  // ---- draggable rows ----

  function ordenavel(corpo, opcoes) {
    const o = opcoes || {};
    const rolagem = o.rolagem || corpo.closest('.ln-main') || null;
    let salvando = false;
    let arraste = null;

    const linhas = () => Array.from(corpo.children).filter((r) => r.hasAttribute('data-id'));
    const linhaPorId = (id) => linhas().find((r) => r.getAttribute('data-id') === String(id)) || null;
    const alcaDe = (r) => (r ? r.querySelector('.ln-alca') : null);

    function focarAlca(r) {
      const h = alcaDe(r);
      if (h) h.focus();
    }

    function preparar() {
      const todas = linhas();
      todas.forEach((r, i) => {
        let h = alcaDe(r);
        if (!h) {
          h = botao('ln-alca');
          h.tabIndex = 0;
          h.appendChild(icone('ln-grip'));
          const celula = r.querySelector('.ln-alca-c');
          if (celula) celula.appendChild(h);
          else if (r.firstElementChild) r.firstElementChild.insertBefore(h, r.firstElementChild.firstChild);
          else r.insertBefore(h, r.firstChild);
          ligarAlca(h);
        }
        h.setAttribute('aria-label', 'Mover linha ' + (i + 1) + ' de ' + todas.length +
          (o.rotulo ? ' (' + o.rotulo + ')' : ''));
        if (r.hasAttribute('data-fixa')) {
          h.setAttribute('aria-disabled', 'true');
          h.title = 'Posição fixa';
        } else {
          h.removeAttribute('aria-disabled');
          h.title = 'Arrastar, ou Alt + ↑ / ↓';
        }
      });
    }

    async function mover(id, posicao) {
      if (salvando) {
        anuncia('Salvando a ordem: aguarde para mover de novo.');
        return false;
      }
      const todas = linhas();
      const de = todas.findIndex((r) => r.getAttribute('data-id') === String(id));
      if (de < 0) return false;
      const pos = Math.max(1, Math.min(todas.length, Math.trunc(Number(posicao)) || 1));
      if (pos === de + 1) return false;
      const destino = todas[pos - 1];
      if (destino.hasAttribute('data-fixa')) {
        anuncia('Posição fixa: a linha não pode ir para lá.');
        return false;
      }
      const ordemAnterior = todas.slice();
      const linha = todas[de];
      salvando = true;
      if (pos > de + 1) destino.after(linha);
      else destino.before(linha);
      corpo.setAttribute('aria-busy', 'true');
      linha.setAttribute('aria-busy', 'true');
      linha.classList.add('ln-salvando');
      const aviso = el('span', 'ln-salvando-t', 'Salvando…');
      const celula = alcaDe(linha) ? alcaDe(linha).parentElement : null;
      if (celula) celula.appendChild(aviso);
      preparar();
      focarAlca(linha);

      let resposta;
      let falhou = false;
      let erro;
      try {
        resposta = o.aoOrdenar ? await o.aoOrdenar(String(id), pos) : undefined;
      } catch (e) {
        falhou = true;
        erro = e;
      }
      salvando = false;
      corpo.removeAttribute('aria-busy');
      linha.removeAttribute('aria-busy');
      linha.classList.remove('ln-salvando');
      aviso.remove();

      if (!falhou) {
        if (Array.isArray(resposta)) {
          if (o.aoRedesenhar) {
            o.aoRedesenhar(resposta);
          } else {
            const porId = new Map(linhas().map((r) => [r.getAttribute('data-id'), r]));
            for (const k of resposta) {
              const r = porId.get(String(k));
              if (r) corpo.appendChild(r);
            }
          }
        }
        preparar();
        const atual = linhaPorId(id);
        focarAlca(atual);
        const agora = linhas();
        anuncia('Linha movida para a posição ' + (agora.indexOf(atual) + 1) + ' de ' + agora.length + '.');
        return true;
      }
      for (const r of ordemAnterior) corpo.appendChild(r);
      preparar();
      focarAlca(linha);
      anuncia('Não foi possível salvar. A ordem anterior foi restaurada.');
      if (o.aoErro) o.aoErro(erro);
      else toast('Não foi possível salvar a ordem. A ordem anterior foi restaurada.', { tipo: 'erro' });
      return false;
    }

    function faixaVisivel() {
      let topo = 0;
      let base = window.innerHeight;
      if (rolagem) {
        const r = rolagem.getBoundingClientRect();
        topo = r.top;
        base = r.bottom;
      }
      const tabelaEl = corpo.closest('table');
      if (tabelaEl && tabelaEl.tHead) topo = Math.max(topo, tabelaEl.tHead.getBoundingClientRect().bottom);
      return { topo, base };
    }

    function calcularAlvo() {
      const a = arraste;
      const { topo, base } = faixaVisivel();
      const y = Math.min(base - 1, Math.max(topo + 1, a.y));
      const todas = linhas();
      let i = todas.findIndex((r) => {
        const c = r.getBoundingClientRect();
        return y >= c.top && y < c.bottom;
      });
      if (i < 0) i = todas.length && y < todas[0].getBoundingClientRect().top ? 0 : todas.length - 1;
      const de = todas.indexOf(a.linha);
      const alvo = todas[i];
      if (!alvo || i === de || alvo.hasAttribute('data-fixa')) {
        a.guia.hidden = true;
        a.alvo = null;
        return;
      }
      const c = alvo.getBoundingClientRect();
      a.guia.style.left = c.left + 'px';
      a.guia.style.width = c.width + 'px';
      a.guia.style.top = (i < de ? c.top - 1 : c.bottom - 1) + 'px';
      a.guia.hidden = false;
      a.alvo = i + 1;
    }

    function velocidade(y) {
      const { topo, base } = faixaVisivel();
      if (y < topo + 36) return -Math.ceil((topo + 36 - y) / 4 + 2);
      if (y > base - 36) return Math.ceil((y - (base - 36)) / 4 + 2);
      return 0;
    }

    function passo() {
      const a = arraste;
      if (!a) return;
      a.quadro = 0;
      a.v = velocidade(a.y);
      if (!a.v) return;
      (rolagem || doc.scrollingElement || raiz).scrollBy(0, a.v);
      calcularAlvo();
      a.quadro = requestAnimationFrame(passo);
    }

    function escDuranteArraste(e) {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      terminar();
    }

    function ativar() {
      const a = arraste;
      a.ativo = true;
      a.linha.classList.add('ln-arrastando');
      raiz.classList.add('ln-arrastando-corpo');
      a.guia = el('div', 'ln-guia');
      a.guia.hidden = true;
      doc.body.appendChild(a.guia);
      doc.addEventListener('keydown', escDuranteArraste, true);
    }

    function terminar() {
      const a = arraste;
      if (!a) return;
      arraste = null;
      if (a.quadro) cancelAnimationFrame(a.quadro);
      if (!a.ativo) return;
      doc.removeEventListener('keydown', escDuranteArraste, true);
      a.linha.classList.remove('ln-arrastando');
      raiz.classList.remove('ln-arrastando-corpo');
      a.guia.remove();
    }

    function ligarAlca(h) {
      h.addEventListener('keydown', (e) => {
        if (!e.altKey) return;
        const r = h.closest('[data-id]');
        if (!r) return;
        if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
          e.preventDefault();
          anuncia('Para mover esta linha, use Alt + ↑ ou ↓.');
          return;
        }
        if (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') return;
        e.preventDefault();
        if (r.hasAttribute('data-fixa')) {
          anuncia('Posição fixa: esta linha não se move.');
          return;
        }
        const todas = linhas();
        const i = todas.indexOf(r);
        if (e.key === 'ArrowUp' && i === 0) {
          anuncia('A linha já está na primeira posição.');
          return;
        }
        if (e.key === 'ArrowDown' && i === todas.length - 1) {
          anuncia('A linha já está na última posição.');
          return;
        }
        mover(r.getAttribute('data-id'), e.key === 'ArrowUp' ? i : i + 2);
      });
      h.addEventListener('pointerdown', (e) => {
        if (e.pointerType === 'mouse' && e.button !== 0) return;
        const r = h.closest('[data-id]');
        if (!r || r.hasAttribute('data-fixa') || salvando || arraste) return;
        arraste = {
          id: r.getAttribute('data-id'), linha: r, alca: h, ponteiro: e.pointerId,
          x0: e.clientX, y0: e.clientY, y: e.clientY, ativo: false, alvo: null, guia: null, quadro: 0, v: 0,
        };
        h.setPointerCapture(e.pointerId);
      });
      h.addEventListener('pointermove', (e) => {
        const a = arraste;
        if (!a || a.alca !== h || e.pointerId !== a.ponteiro) return;
        a.y = e.clientY;
        if (!a.ativo) {
          if (Math.abs(e.clientX - a.x0) + Math.abs(e.clientY - a.y0) < 4) return;
          ativar();
        }
        calcularAlvo();
        a.v = velocidade(a.y);
        if (a.v && !a.quadro) a.quadro = requestAnimationFrame(passo);
      });
      h.addEventListener('pointerup', (e) => {
        const a = arraste;
        if (!a || a.alca !== h || e.pointerId !== a.ponteiro) return;
        const valido = a.ativo && a.alvo !== null;
        terminar();
        if (valido) mover(a.id, a.alvo);
      });
      h.addEventListener('pointercancel', () => { if (arraste && arraste.alca === h) terminar(); });
      h.addEventListener('lostpointercapture', () => {
        if (arraste && arraste.alca === h && !arraste.ativo) arraste = null;
      });
      h.addEventListener('dragstart', (e) => e.preventDefault());
    }

    preparar();
    return {
      atualizar: preparar,
      mover,
      get ocupado() {
        return salvando;
      },
    };
  }

  // ---- settings panel ----

  function configuracoes(opcoes) {
    const o = opcoes || {};
    const corpo = el('div', 'ln-cfg');
    let grupos = 0;

    function grupo(titulo) {
      if (grupos) corpo.appendChild(el('hr'));
      grupos += 1;
      const g = el('div', 'ln-cfg-g');
      g.appendChild(el('h3', null, titulo));
      corpo.appendChild(g);
      return g;
    }

    function linha(g, rotulo, controle, apoio) {
      const it = el('div', 'ln-it');
      it.appendChild(el('span', 'ln-it-l', rotulo));
      if (apoio !== undefined && apoio !== null) it.appendChild(el('span', 'ln-it-s', apoio));
      if (controle) it.appendChild(controle);
      g.appendChild(it);
      return it;
    }

    if (o.geral && o.geral.length) {
      const g = grupo('Geral');
      for (const item of o.geral) {
        let ligado = !!item.valor;
        const sw = botao('ln-sw ln-sw-s');
        sw.setAttribute('role', 'switch');
        sw.setAttribute('aria-label', item.rotulo);
        sw.setAttribute('aria-checked', String(ligado));
        sw.addEventListener('click', () => {
          ligado = !ligado;
          sw.setAttribute('aria-checked', String(ligado));
          if (item.aoMudar) item.aoMudar(ligado);
        });
        linha(g, item.rotulo, sw);
      }
    }

    const aparencia = grupo('Aparência');
    const dTema = dropdown({
      rotulo: 'Tema',
      auto: true,
      opcoes: [
        { valor: 'auto', texto: 'Seguir o sistema' },
        { valor: 'claro', texto: 'Claro' },
        { valor: 'escuro', texto: 'Escuro' },
      ],
      valor: tema.modo(),
      aoMudar: (v) => tema.definir(v),
    });
    linha(aparencia, 'Tema', dTema.el);
    const dJanelas = dropdown({
      rotulo: 'Janelas',
      auto: true,
      opcoes: Object.keys(janelas.MODOS).map((k) => ({ valor: k, texto: janelas.MODOS[k] })),
      valor: janelas.modo(),
      aoMudar: (v) => janelas.definir(v),
    });
    linha(aparencia, 'Janelas', dJanelas.el);

    if (o.atalhos && o.atalhos.length) {
      const g = grupo('Atalhos');
      for (const a of o.atalhos) linha(g, a.nome, null, a.tecla);
    }

    if (o.sobre) {
      const s = o.sobre;
      const g = grupo('Sobre');
      linha(g, s.nome || 'Versão', null, s.versao);
      const verificar = botao('ln-btn', 'Verificar atualização');
      verificar.addEventListener('click', () => {
        if (!s.aoVerificar) return;
        ocupado(verificar, true, 'Verificando…');
        let p;
        try {
          p = Promise.resolve(s.aoVerificar());
        } catch (e) {
          p = Promise.reject(e);
        }
        const fim = () => ocupado(verificar, false);
        p.then(fim, fim);
      });
      linha(g, 'Atualização', verificar);
      if (s.aoAvisos) {
        const avisos = botao('ln-btn', 'Avisos de terceiros');
        avisos.addEventListener('click', () => s.aoAvisos());
        linha(g, 'Licenças', avisos);
      }
    }

    return dialogo({ titulo: 'Configurações', corpo, acoes: [{ rotulo: 'Fechar', tipo: 'pri' }] });
  }

  window.LnUI = {
    versao: '0.3.5',
    armazem,
    icone,
    iniciar,
    ordenavel,
    anuncia,
    faixa,
    menu,
    visao,
    tabela,
    dropdown,
    dialogo,
    confirmar,
    abas,
    toast,
    ocupado,
    tema,
    janelas,
    dica,
    atalho,
    configuracoes,
  };
})();
