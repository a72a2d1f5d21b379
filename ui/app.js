// The catalog page's script: draws the launcher's view (rows, banner, footer), runs the app
// actions one at a time, and holds the details, the confirmations, the launcher's own update,
// settings, help and the tray notice. One file because the page loads exactly one script of
// its own; its sections follow the order in which the page is built.
// Every text that comes from the backend is set as element text, never parsed as markup; the
// page sends the backend only app ids, link names and flags.
(function () {
  'use strict';

  const doc = document;
  const $ = (id) => doc.getElementById(id);

  // ---- constants ----

  const ERROS = {
    'sem-internet': 'Sem internet. Tente de novo quando estiver conectado.',
    'servidor': 'Não foi possível baixar os arquivos. Tente de novo em instantes.',
    'nao-encontrado': 'Os arquivos ainda não foram publicados.',
    'lista-nao-valida': 'A lista de apps está desatualizada. Conecte-se para continuar.',
    'relogio': 'O relógio do computador parece errado. Acerte a data e tente de novo.',
    'em-uso': 'Feche o app para continuar.',
    'integridade': 'O app foi alterado neste computador e não foi aberto. Use Reparar.',
    'desabilitado': 'O app está desligado. Use Reparar.',
    'gerenciado-pela-ti': 'Este computador é gerenciado pela TI. Peça o instalador para o computador.',
    'politica-bloqueia': 'O navegador deste computador não aceita este componente. Peça ajuda à TI.',
    'registro-alheio': 'Outro programa já usa este nome no navegador. Nada foi alterado.',
    'launcher-antigo': 'Atualize o launcher para continuar.',
    'arquivo-em-uso': 'Um arquivo está em uso por outro programa (o navegador ou o antivírus). Feche o Chrome e o Edge e tente de novo.',
    'sistema': 'Não foi possível concluir. O motivo ficou registrado no arquivo Estado\\erros.txt, na pasta do launcher; tente de novo e, se repetir, envie esse arquivo ao suporte.',
    'executavel-ausente': 'O pacote não trouxe o programa. Nada foi instalado.',
    'tamanho': 'O arquivo baixado é maior que o esperado. Nada foi instalado.',
    'sem-versao-nova': 'Este app já está na versão mais nova.',
    'app-desconhecido': 'Este app não está na lista.',
    'nao-abre': 'Este componente não abre pelo launcher: ele funciona dentro do navegador.',
    'endereco-recusado': 'O endereço de download foi recusado. Nada foi instalado.',
    'confirmacao-necessaria': 'Este app precisa de outros componentes; confirme a instalação deles.',
    'nao-configurado': 'Este build ainda não tem a lista de apps configurada.',
    'nao-instala-pelo-launcher': 'Este app é instalado pelo instalador oficial dele.',
    'nao-instalado': 'O app não foi encontrado neste computador.',
    'origem-indisponivel': 'Este instalador não aceita a extensão deste componente. Use o instalador da variante certa.',
    'hash': 'Não foi possível conferir o arquivo. Nada foi instalado.',
    'assinatura': 'Não foi possível conferir o arquivo. Nada foi instalado.',
    'pacote-recusado': 'Não foi possível conferir o arquivo. Nada foi instalado.',
    'lista-invalida': 'Não foi possível confirmar a lista de programas. Tente de novo em instantes.',
    'lista-antiga': 'Não foi possível confirmar a lista de programas. Tente de novo em instantes.',
  };
  const ERRO_GENERICO = 'Não deu certo. Tente de novo.';
  const TENTAR_DE_NOVO = ['sem-internet', 'servidor', 'lista-invalida', 'lista-antiga', 'lista-nao-valida'];
  const ICONES = ['lnquadro', 'lntarso', 'lnselo', 'lnrumo'];
  const MINIMO_VISIVEL_MS = 800;
  const CHAVE_ADIADO = 'ln.launcher.adiado';
  const INTERVALO_VERIFICA_MS = 60 * 60 * 1000;
  // The performance mark of the first view painted.
  const MARCA_PRIMEIRA_VISAO = 'ln:primeira-visao';
  const VOLTA_MIN_MS = 15 * 60 * 1000;
  const AJUDA_ONLINE = 'https://ajuda.lirno.com.br/launcher';
  const ATALHOS = [
    { tecla: 'F1', texto: 'Ajuda e atalhos' },
    { tecla: 'Ctrl+,', texto: 'Configurações' },
    { tecla: 'Ctrl+F', texto: 'Buscar aplicativos' },
    { tecla: '← →', texto: 'App anterior ou próximo nos detalhes' },
    { tecla: 'Esc', texto: 'Fechar o que estiver aberto' },
  ];
  const CONSELHO_LAUNCHER = 'Não foi possível atualizar o Launcher. Tente de novo; se continuar, ' +
    'copie o registro da falha e envie ao suporte.';
  const ERRO_MUDAR = 'Não foi possível mudar isto agora.';

  // ---- page state ----

  const estado = {
    v: null,
    filtro: 'todos',
    visao: 'grade',
    busca: '',
    ordem: 'suite',
    tabOrd: null,
    aberto: null,
    mais: false,
    ocupado: false,
    acao: null,
    adiado: false,
    cartao: null,
    avisouSemVersao: false,
    trocandoLauncher: false,
    dlgDet: null,
    vai: null,
  };
  let SO = 'windows';
  let ultimaVerificacao = Date.now();
  let pedido = null;
  let faixaLista = null;
  let visaoUI = null;
  let abasUI = null;
  let ordemUI = null;
  let abrindoConfig = false;

  // ---- small helpers ----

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

  function ponte() {
    return window.__LIRNO__;
  }

  // A command call as a promise: a failed command rejects with {codigo, ids}, a refused one
  // with a text, a missing bridge with nothing.
  function invocar(nome, args) {
    try {
      return Promise.resolve(ponte().core.invoke(nome, args || {}));
    } catch (e) {
      return Promise.reject(e);
    }
  }

  function ouvir(nome, funcao) {
    const p = ponte();
    if (!p || !p.event || typeof p.event.listen !== 'function') return;
    try {
      Promise.resolve(p.event.listen(nome, (e) => funcao(e ? e.payload : undefined))).catch(() => {});
    } catch (_) {
      // No events from this framework: only the start-up request reaches the page.
    }
  }

  function textoDeErro(erro) {
    const codigo = erro !== null && typeof erro === 'object' ? erro.codigo : undefined;
    if (typeof codigo === 'string' && Object.prototype.hasOwnProperty.call(ERROS, codigo)) return ERROS[codigo];
    return ERRO_GENERICO;
  }

  function toast(texto) {
    LnUI.toast(texto);
  }

  function toastErro(texto) {
    LnUI.toast(texto, { tipo: 'erro' });
  }

  const dois = (n) => (n < 10 ? '0' : '') + n;

  // Unix seconds as the local calendar date, dd/mm/yyyy; empty for null or 0.
  function dataTxt(s) {
    if (!s) return '';
    const d = new Date(Number(s) * 1000);
    return dois(d.getDate()) + '/' + dois(d.getMonth() + 1) + '/' + d.getFullYear();
  }

  function tamanhoTxt(b) {
    if (!b) return '';
    if (b >= 1000000) return Math.round(b / 1000000) + ' MB';
    return Math.max(1, Math.round(b / 1000)) + ' KB';
  }

  // Today's local date, year-month-day without leading zeros.
  function hoje() {
    const d = new Date();
    return d.getFullYear() + '-' + (d.getMonth() + 1) + '-' + d.getDate();
  }

  const temaEfetivo = () => LnUI.tema.efetivo();
  const instalado = (l) => typeof l.instalada === 'string' && l.instalada !== '';
  const linhas = () => (estado.v && Array.isArray(estado.v.linhas) ? estado.v.linhas : []);
  const linhaPorId = (id) => linhas().find((l) => l.id === id) || null;
  const ehVisao = (r) => r !== null && typeof r === 'object' && Array.isArray(r.linhas);
  const dialogoAberto = () => doc.querySelector('.ln-scrim') !== null;

  function textoInicio() {
    return SO === 'windows' ? 'quando o Windows iniciar' : 'quando o computador iniciar';
  }
  function textoBandeja() {
    return SO === 'windows' ? 'na bandeja, perto do relógio' : 'na área de notificação';
  }
  function nomeBandeja() {
    return SO === 'windows' ? 'bandeja' : 'área de notificação';
  }

  // ---- row rules ----

  // A version text: exactly three dot-separated numbers, no leading zeros, at most nine digits
  // each; null for anything else.
  function lerVersao(t) {
    const m = typeof t === 'string' && /^(0|[1-9]\d{0,8})\.(0|[1-9]\d{0,8})\.(0|[1-9]\d{0,8})$/.exec(t);
    return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : null;
  }

  // The catalog offers a version above the installed one (a maker's roll-back does not count).
  function catalogoMaisNovo(l) {
    const inst = lerVersao(l.instalada);
    const disp = lerVersao(l.disponivel);
    if (!inst || !disp) return false;
    for (let i = 0; i < 3; i++) if (disp[i] !== inst[i]) return disp[i] > inst[i];
    return false;
  }

  function estadoDe(l) {
    if (estado.acao && estado.acao.id === l.id) return { texto: estado.acao.rotulo, tom: 'ln-warn' };
    if (l.em_uso) return { texto: 'Aberto agora', tom: 'ln-ok' };
    if (l.desabilitado) return { texto: 'Desligado', tom: 'ln-warn' };
    if (!instalado(l) && l.indisponivel) return { texto: 'Indisponível neste instalador', tom: 'ln-warn' };
    if (!instalado(l)) return { texto: 'Disponível para instalar', tom: 'ln-mute' };
    if (l.pode_atualizar || l.atualizacao_necessaria) {
      return { texto: l.atualizacao_necessaria ? 'Atualização necessária' : 'Atualização disponível', tom: 'ln-warn' };
    }
    if (l.tipo === 'componente') return { texto: 'Ativo no navegador', tom: 'ln-ok' };
    return { texto: l.adotado ? 'Instalado (não verificado pelo launcher)' : 'Instalado', tom: 'ln-ok' };
  }

  function rotuloPrimario(l) {
    if (estado.acao && estado.acao.id === l.id) return { texto: estado.acao.rotulo, ativo: false, ocupado: true };
    const inst = instalado(l);
    if (!inst && l.indisponivel) {
      return { texto: 'Indisponível', ativo: false, dica: 'A extensão deste componente não é aceita por este instalador' };
    }
    if (!inst && l.pode_instalar) return { texto: 'Instalar', ativo: true };
    if (!inst) return { texto: 'Instalar', ativo: false, dica: 'Conecte-se para instalar' };
    if (l.pode_atualizar) return { texto: 'Atualizar para ' + l.disponivel, ativo: true };
    if (!l.adotado && catalogoMaisNovo(l)) {
      return { texto: 'Atualizar para ' + l.disponivel, ativo: false,
        dica: l.em_uso ? 'Feche o app para atualizar' : 'Conecte-se para atualizar' };
    }
    if (l.desabilitado) return { texto: 'Reparar', ativo: true };
    if (l.pode_abrir) return { texto: 'Abrir', ativo: true };
    return { texto: 'Instalado', ativo: false };
  }

  function versaoTxt(l) {
    const data = l.lancado_em ? ' · ' + dataTxt(l.lancado_em) : '';
    if (!instalado(l)) return 'Versão ' + l.disponivel + data;
    if (catalogoMaisNovo(l) && !l.adotado) return l.instalada + ' instalada → ' + l.disponivel + data;
    return l.instalada + ' instalada' + (l.adotado ? '' : ' · em dia');
  }

  function clicarPrimario(l) {
    const inst = instalado(l);
    if (l.desabilitado) {
      rodar(() => invocar('reparar', { id: l.id }), () => l.nome + ' reparado.');
    } else if (!inst && l.pode_instalar && l.adotado) {
      rodar(() => invocar('abrir_instalador', { id: l.id }), (v) => (v && v.demo
        ? 'Demonstração: a página do instalador não foi aberta.'
        : 'Abrindo a página do instalador no navegador.'));
    } else if (!inst && l.pode_instalar) {
      instalarApp(l);
    } else if (l.pode_atualizar) {
      rodar(() => invocar('atualizar', { id: l.id }), () => l.nome + ' atualizado.', { id: l.id, rotulo: 'Atualizando…' });
    } else if (l.pode_abrir) {
      rodar(() => invocar('abrir', { id: l.id }), (v) => (v && v.demo ? 'Demonstração: nada foi executado.' : ''));
    }
  }

  function icone(l, tamanho) {
    if (ICONES.includes(l.id)) {
      const img = el('img', 'ic ic-' + tamanho);
      img.alt = '';
      img.width = tamanho;
      img.height = tamanho;
      img.src = 'logos/' + l.id + '-' + temaEfetivo() + '.svg';
      return img;
    }
    const nome = Array.from(String(l.nome || ''));
    const t = el('span', 'ic tile ic-' + tamanho, nome.length ? nome.slice(0, 2).join('') : '?');
    t.setAttribute('aria-hidden', 'true');
    return t;
  }

  function pilula(l) {
    const e = estadoDe(l);
    return el('span', 'ln-pill ' + e.tom, e.texto);
  }

  // The primary button and the "…" menu of a row, for a card, a table row or the details.
  function acoesDe(l, lugar) {
    const r = rotuloPrimario(l);
    const b = botao('ln-btn ln-pri primario', r.texto);
    b.dataset.foco = lugar + ':pri:' + l.id;
    if (r.ocupado) {
      // Busy, not disabled: the kit swallows its clicks, and the focus can stay on it.
      b.classList.add('ln-busy');
      b.setAttribute('aria-busy', 'true');
      b.setAttribute('aria-disabled', 'true');
    } else if (!r.ativo) {
      b.disabled = true;
      if (r.dica) b.title = r.dica;
    } else {
      b.addEventListener('click', () => clicarPrimario(l));
    }
    const inst = instalado(l);
    // An adopted app that is not installed has nothing to uninstall: no Windows hint then.
    let dicaDesinstalar;
    if (l.em_uso) dicaDesinstalar = 'Feche o app para desinstalar';
    else if (l.adotado && inst) dicaDesinstalar = 'Desinstale pelo Windows';
    const m = LnUI.menu({
      rotulo: 'Mais opções de ' + l.nome,
      itens: [
        { rotulo: 'Detalhes', aoClicar: () => abrirDet(l.id) },
        {
          rotulo: 'Mostrar na pasta',
          desabilitado: !inst,
          dica: inst ? undefined : 'Instale o app para ver a pasta dele',
          aoClicar: () => {
            invocar('mostrar_pasta', { id: l.id }).catch(() => toastErro('Não foi possível abrir a pasta.'));
          },
        },
        { separador: true },
        {
          rotulo: 'Desinstalar',
          perigo: true,
          desabilitado: !(inst && !l.adotado && !l.em_uso),
          dica: dicaDesinstalar,
          aoClicar: () => confirmarDesinstalar(l),
        },
      ],
    });
    m.el.dataset.foco = lugar + ':menu:' + l.id;
    return [b, m.el];
  }

  // ---- the displayed list ----

  const colacao = new Intl.Collator('pt-BR');
  const colacaoNumerica = new Intl.Collator('pt-BR', { numeric: true });

  function lista() {
    let r = linhas().slice();
    if (estado.visao === 'tabela' && estado.tabOrd) {
      const { id, dir } = estado.tabOrd;
      const chave = id === 'estado' ? (l) => estadoDe(l).texto : id === 'versao' ? (l) => l.disponivel : (l) => l.nome;
      const sinal = dir === 'desc' ? -1 : 1;
      r.sort((a, b) => sinal * colacaoNumerica.compare(String(chave(a)), String(chave(b))));
    } else if (estado.ordem === 'nome') {
      r.sort((a, b) => colacao.compare(String(a.nome), String(b.nome)));
    }
    if (estado.filtro === 'instalados') r = r.filter(instalado);
    else if (estado.filtro === 'atualizacoes') r = r.filter((l) => instalado(l) && l.pode_atualizar);
    else if (estado.filtro === 'nao') r = r.filter((l) => !instalado(l));
    if (estado.busca !== '') {
      const busca = estado.busca.toLowerCase();
      r = r.filter((l) => String(l.nome).toLowerCase().includes(busca));
    }
    return r;
  }

  function contagens() {
    const todas = linhas();
    return {
      todos: todas.length,
      instalados: todas.filter(instalado).length,
      atualizacoes: todas.filter((l) => instalado(l) && l.pode_atualizar).length,
      nao: todas.filter((l) => !instalado(l)).length,
    };
  }

  function vazio(icone_, titulo, texto) {
    const box = el('div', 'ln-vazio');
    box.append(LnUI.icone(icone_), el('h4', null, titulo), el('p', null, texto));
    return box;
  }

  function cartao(l, posicao) {
    const c = el('div', 'ln-card ln-clic cartao');
    c.tabIndex = 0;
    c.setAttribute('role', 'button');
    c.setAttribute('aria-label', 'Detalhes de ' + l.nome);
    c.dataset.id = l.id;
    c.dataset.foco = 'cartao:' + l.id;
    const hd = el('div', 'ln-card-hd');
    const col = el('div', 'cab');
    const nome = botao('nome', l.nome);
    nome.dataset.foco = 'nome:' + l.id;
    col.append(el('span', 'num', dois(posicao)), nome);
    hd.append(icone(l, 40), col);
    const acoes = el('div', 'ln-card-ft acoes');
    acoes.append(...acoesDe(l, 'cartao'));
    c.append(hd, el('p', 'desc', l.descricao || ''), pilula(l), el('p', 'ver', versaoTxt(l)), acoes);
    c.addEventListener('click', (e) => {
      if (e.target.closest('.acoes')) return;
      abrirDet(l.id);
    });
    c.addEventListener('keydown', (e) => {
      if (e.target !== c || (e.key !== 'Enter' && e.key !== ' ')) return;
      e.preventDefault();
      abrirDet(l.id);
    });
    return c;
  }

  function tabela(itens) {
    const t = el('table', 'ln-tabela');
    t.setAttribute('role', 'grid');
    const cab = el('tr');
    for (const [chave, texto] of [['nome', 'App'], ['estado', 'Estado'], ['versao', 'Versão']]) {
      const th = el('th', null, texto);
      th.dataset.ordem = chave;
      cab.appendChild(th);
    }
    cab.appendChild(el('th', 'col-acoes'));
    const thead = el('thead');
    thead.appendChild(cab);
    const tbody = el('tbody');
    for (const l of itens) {
      const tr = el('tr', 'ln-clic');
      tr.tabIndex = 0;
      tr.setAttribute('aria-label', 'Detalhes de ' + l.nome);
      tr.dataset.id = l.id;
      tr.dataset.foco = 'linha:' + l.id;
      const app = el('td', 'app');
      const cel = el('div', 'app-c');
      cel.append(icone(l, 28), el('span', 'nome-t', l.nome));
      app.appendChild(cel);
      const pil = el('td');
      pil.appendChild(pilula(l));
      const acoes = el('td', 'ln-acoes-l acoes');
      const grupo = el('div', 'acoes-g');
      grupo.append(...acoesDe(l, 'linha'));
      acoes.appendChild(grupo);
      tr.append(app, pil, el('td', 'ver', versaoTxt(l)), acoes);
      tbody.appendChild(tr);
    }
    t.append(thead, tbody);
    const controle = LnUI.tabela(t, {
      aoOrdenar: (id, dir) => {
        estado.tabOrd = { id, dir };
        desenhar();
      },
      aoAbrir: (tr) => abrirDet(tr.dataset.id),
    });
    if (estado.tabOrd) controle.ordenar(estado.tabOrd.id, estado.tabOrd.dir);
    return t;
  }

  // ---- banner and footer ----

  function faixa() {
    const v = estado.v;
    const erro = v.erro_lista;
    let texto = null;
    let tipo = 'aviso';
    if (erro === 'nao-configurado') texto = ERROS['nao-configurado'];
    else if (v.status === 'relogio') {
      texto = 'O relógio deste computador parece errado. Acerte a data para instalar ou atualizar.';
      tipo = 'erro';
    } else if (v.status === 'vencido') {
      texto = 'Lista de apps desatualizada. Conecte-se para instalar ou atualizar. Seus apps continuam abrindo.';
      tipo = 'erro';
    } else if (erro === 'sem-internet') texto = 'Sem internet. Conecte-se para instalar ou atualizar. Seus apps continuam abrindo.';
    else if (erro === 'nao-encontrado') texto = 'A lista de programas ainda não foi publicada.';
    else if (erro === 'servidor') texto = 'Não foi possível carregar a lista de programas. Tente de novo em instantes.';
    else if (erro) {
      texto = 'Não foi possível confirmar a lista de programas recebida. Tente de novo em instantes.' +
        (v.status === 'valido' ? ' Mostrando a última lista confirmada.' : '');
    } else if (v.status === 'sem-lista') texto = 'Ainda não há lista de programas.';
    else if (v.recuperado) texto = 'O registro dos apps estava ilegível e foi recomeçado.';

    if (texto === null) faixaLista.fechar();
    else {
      const acoes = TENTAR_DE_NOVO.includes(erro) ? [{ rotulo: 'Tentar de novo', aoClicar: verificarDeNovo }] : [];
      faixaLista.definir({ tipo, texto, acoes });
    }
    $('faixas').hidden = $('demo').hidden && $('teste-origem').hidden && faixaLista.el.hidden;
  }

  function textoVersao() {
    const v = estado.v;
    if (!v || !v.versao_launcher) return '';
    return 'v' + v.versao_launcher + (v.launcher_novo ? ' → ' + v.launcher_novo : '');
  }

  function rodape() {
    const v = estado.v;
    const ponto = $('pe-ponto');
    ponto.classList.toggle('ruim', v.status === 'vencido');
    ponto.classList.toggle('alerta', v.status !== 'vencido' && (!!v.erro_lista || v.status !== 'valido'));
    let texto;
    if (v.status === 'vencido') texto = 'Desatualizada desde ' + dataTxt(v.valido_ate);
    else if (v.verificada_em) texto = 'Lista verificada agora';
    else if (v.emitido_em) texto = 'Lista guardada de ' + dataTxt(v.emitido_em);
    else texto = 'Sem lista';
    $('pe-txt').textContent = texto;
    const ver = $('pe-ver');
    ver.textContent = textoVersao();
    ver.hidden = !v.versao_launcher;
    ver.classList.toggle('ln-up', !!v.launcher_novo);
    const rotulo = v.launcher_novo ? 'Atualizar o launcher para ' + v.launcher_novo : 'Verificar atualização';
    ver.setAttribute('aria-label', rotulo);
    ver.title = rotulo;
  }

  // ---- drawing ----

  // The focused element of a redrawn region, by its role and app id, so that the focus
  // survives the rebuild instead of falling back to the page.
  function chaveDoFoco(dentro) {
    const a = doc.activeElement;
    if (!a || !dentro.contains(a)) return null;
    const marcado = a.closest('[data-foco]');
    return marcado ? marcado.dataset.foco : null;
  }

  function devolverFoco(dentro, chave) {
    if (!chave) return false;
    const alvo = Array.from(dentro.querySelectorAll('[data-foco]')).find((e) => e.dataset.foco === chave);
    if (!alvo || alvo.disabled) return false;
    alvo.focus();
    return doc.activeElement === alvo;
  }

  function desenhar() {
    const v = estado.v;
    if (!v) return;
    $('logo').src = 'logos/lirno-' + temaEfetivo() + '.svg';
    $('demo').hidden = !v.demo;
    $('ordem').hidden = estado.visao === 'tabela';
    $('teste-origem').hidden = !v.build_teste_origem;
    cartaoLauncher();
    faixa();
    rodape();

    const corpo = $('corpo');
    const foco = chaveDoFoco(corpo);
    corpo.replaceChildren();
    const n = contagens();
    for (const id of ['todos', 'instalados', 'atualizacoes', 'nao']) abasUI.definirContagem(id, n[id]);
    const todos = $('todos');
    todos.textContent = 'Atualizar todos (' + n.atualizacoes + ')';
    todos.disabled = estado.ocupado || n.atualizacoes === 0;
    todos.title = n.atualizacoes === 0 ? 'Nada para atualizar agora' : '';

    const itens = lista();
    if (!itens.length) {
      corpo.appendChild(linhas().length
        ? vazio('ln-search', 'Nenhum app encontrado', 'Mude o filtro ou a busca para ver os outros apps.')
        : vazio('ln-search', 'Nenhum app para mostrar', 'Quando a lista de apps chegar, eles aparecem aqui.'));
    } else if (estado.visao === 'tabela') {
      corpo.appendChild(tabela(itens));
    } else {
      const grade = el('div', 'ln-grade');
      itens.forEach((l, i) => grade.appendChild(cartao(l, i + 1)));
      corpo.appendChild(grade);
      if (estado.filtro === 'todos' && estado.busca === '') {
        corpo.appendChild(vazio('ln-star', 'Mais apps em breve',
          'Os novos apps da Lirno aparecem aqui quando estiverem disponíveis.'));
      }
    }
    devolverFoco(corpo, foco);
  }

  // ---- the action runner ----

  // A successful answer is held until MINIMO_VISIVEL_MS have passed since the call, so that
  // a labelled action stays readable; a failure is not held.
  function medir(promessa) {
    const inicio = Date.now();
    return promessa.then((r) => new Promise((pronto) => {
      setTimeout(() => pronto(r), Math.max(0, MINIMO_VISIVEL_MS - (Date.now() - inicio)));
    }));
  }

  function terminarAcao() {
    estado.ocupado = false;
    estado.acao = null;
    desenhar();
    if (estado.aberto) detalhes();
    invocar('atualizar_bandeja', {}).catch(() => {});
  }

  // Runs one app action: chamar() makes the call, mensagem(answer) gives the success toast
  // (nothing: no toast), acao {id, rotulo} labels the row while it runs. Resolves to whether
  // it ran and succeeded; a second action while one runs is dropped.
  function rodar(chamar, mensagem, acao) {
    if (estado.ocupado) return Promise.resolve(false);
    estado.ocupado = true;
    let p;
    if (acao) {
      estado.acao = acao;
      desenhar();
      if (estado.aberto) detalhes();
      p = medir(chamar());
    } else {
      p = chamar();
    }
    return p.then((r) => {
      if (ehVisao(r)) estado.v = r;
      const t = mensagem(r);
      if (t) toast(t);
      else LnUI.toast.fechar();
      return true;
    }, (e) => {
      toastErro(textoDeErro(e));
      return false;
    }).then((ok) => {
      terminarAcao();
      return ok;
    });
  }

  function instalarApp(l) {
    if (estado.ocupado) return;
    estado.ocupado = true;
    estado.acao = { id: l.id, rotulo: 'Instalando…' };
    desenhar();
    if (estado.aberto) detalhes();
    medir(invocar('instalar', { id: l.id, confirmou: [] })).then((r) => {
      if (ehVisao(r)) estado.v = r;
      toast(l.nome + ' instalado.');
      terminarAcao();
    }, (e) => {
      if (e && e.codigo === 'confirmacao-necessaria') {
        estado.ocupado = false;
        estado.acao = null;
        LnUI.toast.fechar();
        desenhar();
        if (estado.aberto) detalhes();
        pedirComponentes(l, Array.isArray(e.ids) ? e.ids.filter((x) => typeof x === 'string') : []);
        return;
      }
      toastErro(textoDeErro(e));
      terminarAcao();
    });
  }

  function pedirComponentes(l, ids) {
    const nomes = ids.map((id) => {
      const c = linhaPorId(id);
      return c ? c.nome : id;
    });
    confirmar('Instalar também',
      'Para instalar ' + l.nome + ' também é preciso instalar: ' + nomes.join(', ') + '. Instalar os dois?',
      'Instalar os dois',
      () => rodar(() => invocar('instalar', { id: l.id, confirmou: ids }), () => l.nome + ' instalado.',
        { id: l.id, rotulo: 'Instalando…' }));
  }

  function atualizarTodos() {
    rodar(() => invocar('atualizar_todos', {}), (v) => {
      const n = v && Array.isArray(v.avisos) ? v.avisos.length : 0;
      return n > 0 ? n + ' app(s) não atualizaram.' : 'Tudo atualizado.';
    });
  }

  const mensagemDaLista = (v) => (v && v.erro_lista ? textoDeErro({ codigo: v.erro_lista }) : 'Lista verificada.');

  function verificarDeNovo() {
    limparAdiamento();
    return rodar(() => invocar('visao', { atualizar: true }), mensagemDaLista);
  }

  // ---- details ----

  function abrirDet(id) {
    estado.aberto = id;
    estado.mais = false;
    detalhes();
  }

  function secao(titulo, classe) {
    const s = el('section', 'sec' + (classe ? ' ' + classe : ''));
    s.appendChild(el('h3', 'sec-t', titulo));
    return s;
  }

  function linkBotao(texto, aoClicar) {
    const b = botao('link', texto);
    b.addEventListener('click', aoClicar);
    return b;
  }

  function corpoDetalhes(l) {
    const corpo = el('div', 'det');

    const hd = el('div', 'det-hd');
    const txt = el('div', 'det-txt');
    const links = el('div', 'det-links');
    if (l.tem_site) links.appendChild(linkBotao('Site', () => verLink(l.id, 'site')));
    if (l.tem_novidades) links.appendChild(linkBotao('Novidades', () => verLink(l.id, 'novidades')));
    if (instalado(l) && l.tem_extensao) {
      links.appendChild(linkBotao('Instalar a extensão do navegador', () => verLink(l.id, 'extensao')));
    }
    links.querySelectorAll('.link').forEach((b, i) => { b.dataset.foco = 'det:link:' + i; });
    txt.append(el('p', 'desc', l.descricao || ''), el('p', 'ver', versaoTxt(l)), links);
    const acoes = el('div', 'det-acoes acoes');
    acoes.append(...acoesDe(l, 'det'));
    hd.append(icone(l, 64), txt, acoes);

    const esq = el('div', 'det-col');
    if (Number(l.imagens) > 0) {
      const s = secao('Capturas de tela');
      s.appendChild(el('div', 'capturas', 'Capturas de tela ainda não disponíveis nesta versão'));
      esq.appendChild(s);
    }
    const aqui = secao('Neste computador');
    const fatos = el('ul', 'fatos');
    fatos.appendChild(el('li', 'fato ok', 'Funciona neste computador'));
    if (l.login) fatos.appendChild(el('li', 'fato', 'Pede login ao abrir'));
    if (l.adotado) fatos.appendChild(el('li', 'fato', 'Instalado pelo instalador oficial; não verificado pelo launcher'));
    aqui.appendChild(fatos);
    esq.appendChild(aqui);

    const dir = el('div', 'det-col');
    const recursos = Array.isArray(l.recursos) ? l.recursos : [];
    if (recursos.length) {
      const s = secao('01 / Recursos');
      const grade = el('div', 'recursos');
      recursos.forEach((r, i) => {
        const box = el('div', 'recurso');
        box.append(el('span', 'num', dois(i + 1)), el('b', null, r && r.titulo), el('p', null, r && r.texto));
        grade.appendChild(box);
      });
      s.appendChild(grade);
      dir.appendChild(s);
    }
    const lanc = secao('02 / Último lançamento');
    const dados = el('div', 'lancamento');
    for (const [cap, valor] of [['Versão', l.disponivel], ['Lançado', dataTxt(l.lancado_em) || '—'],
      ['Download', tamanhoTxt(l.tamanho_download) || '—'], ['Plataformas', 'Windows']]) {
      const box = el('div', 'dado');
      box.append(el('span', 'cap', cap), el('b', null, valor));
      dados.appendChild(box);
    }
    lanc.appendChild(dados);
    const novidades = Array.isArray(l.novidades) ? l.novidades : [];
    if (novidades.length) {
      const ul = el('ul', 'novidades');
      for (const n of estado.mais ? novidades : novidades.slice(0, 3)) ul.appendChild(el('li', null, n));
      lanc.appendChild(ul);
      if (novidades.length > 3) {
        const b = linkBotao(estado.mais ? 'Mostrar menos' : 'Mostrar mais ' + (novidades.length - 3) + ' alterações', () => {
          estado.mais = !estado.mais;
          detalhes();
        });
        b.dataset.foco = 'det:mais';
        lanc.appendChild(b);
      }
    }
    dir.appendChild(lanc);

    const cols = el('div', 'det-cols');
    cols.append(esq, dir);

    const outros = secao('Outros apps', 'outros');
    const fila = el('div', 'outros-l');
    for (const o of linhas()) {
      if (o.id === l.id) continue;
      const b = botao('outro');
      b.dataset.foco = 'det:outro:' + o.id;
      b.append(icone(o, 28), el('span', null, o.nome));
      b.addEventListener('click', () => abrirDet(o.id));
      fila.appendChild(b);
    }
    outros.appendChild(fila);
    corpo.append(hd, cols, outros);
    return corpo;
  }

  function fecharDetalhes() {
    const d = estado.dlgDet;
    estado.dlgDet = null;
    estado.aberto = null;
    if (d) d.fechar();
  }

  function detalhes() {
    if (!estado.aberto || !estado.v) {
      fecharDetalhes();
      return;
    }
    const todas = linhas();
    const i = todas.findIndex((l) => l.id === estado.aberto);
    if (i < 0) {
      fecharDetalhes();
      return;
    }
    const l = todas[i];
    estado.vai = (k) => {
      const j = (((i + k) % todas.length) + todas.length) % todas.length;
      estado.aberto = todas[j].id;
      estado.mais = false;
      detalhes();
    };
    const corpo = corpoDetalhes(l);
    let d = estado.dlgDet;
    if (!d) {
      d = LnUI.dialogo({
        titulo: l.nome,
        corpo,
        largo: true,
        aoFechar: () => {
          if (estado.dlgDet === d) {
            estado.dlgDet = null;
            estado.aberto = null;
          }
          depoisDeFecharDialogo();
        },
      });
      d.el.classList.add('dlg-det');
      estado.dlgDet = d;
      return;
    }
    const foco = chaveDoFoco(d.el);
    d.el.querySelector('.ln-dlg-hd h2').textContent = l.nome;
    d.el.querySelector('.ln-dlg-body').replaceChildren(corpo);
    if (devolverFoco(d.el, foco) || d.el.contains(doc.activeElement)) return;
    const primeiro = Array.from(corpo.querySelectorAll('button')).find((b) => !b.disabled);
    (primeiro || d.el.querySelector('.ln-dlg-x') || d.el).focus();
  }

  function detalhesNoTopo() {
    const d = estado.dlgDet;
    const scrims = doc.querySelectorAll('.ln-scrim');
    return !!d && scrims.length > 0 && scrims[scrims.length - 1] === d.scrim;
  }

  doc.addEventListener('keydown', (e) => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    if (e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return;
    if (!estado.aberto || !estado.vai || !detalhesNoTopo()) return;
    const t = e.target;
    if (t && t.closest && (t.closest('input, textarea, select, [contenteditable="true"]') || t.closest('.ln-menu'))) return;
    e.preventDefault();
    estado.vai(e.key === 'ArrowRight' ? 1 : -1);
  });

  // ---- confirmations and links ----

  // A small dialog: "Cancelar" and a primary button that runs `funcao` and closes.
  function confirmar(titulo, corpo, rotulo, funcao) {
    return LnUI.dialogo({
      titulo,
      corpo,
      mini: true,
      acoes: [{ rotulo: 'Cancelar' }, { rotulo, tipo: 'pri', aoClicar: () => { funcao(); } }],
      aoFechar: depoisDeFecharDialogo,
    });
  }

  function confirmarDesinstalar(l) {
    LnUI.confirmar({
      titulo: 'Desinstalar ' + l.nome + '?',
      texto: 'Seus arquivos não são apagados.',
      ok: 'Desinstalar',
      cancelar: 'Manter',
      perigo: true,
    }).then((sim) => {
      if (!sim) return;
      rodar(() => invocar('desinstalar', { id: l.id }), () => l.nome + ' desinstalado.', { id: l.id, rotulo: 'Desinstalando…' });
    });
  }

  function verLink(id, qual) {
    invocar('ver_link', { id, qual }).then((lv) => {
      const host = lv && typeof lv.host === 'string' ? lv.host : '';
      const url = lv && typeof lv.url === 'string' ? lv.url : '';
      const corpo = el('div', 'link-c');
      corpo.append(el('p', 'host', host), el('p', 'mono endereco', url));
      confirmar('Abrir ' + host + ' no navegador do sistema?', corpo, 'Abrir no navegador', () => {
        // The backend opens the address it checked: the page sends the link's name again.
        invocar('abrir_link', { id, qual }).then(() => {
          toast(estado.v && estado.v.demo ? 'Demonstração: o link não foi aberto.' : 'Aberto no navegador.');
        }, (e) => toastErro(textoDeErro(e)));
      });
    }, (e) => toastErro(textoDeErro(e)));
  }

  // ---- launch requests ----

  function receberEntrada(e) {
    if (!e || typeof e !== 'object' || typeof e.id !== 'string' || !e.id) return;
    pedido = e;
    if (estado.v) tratarPedido();
  }

  function tratarPedido() {
    const p = pedido;
    pedido = null;
    if (!p) return;
    const l = linhaPorId(p.id);
    if (!l) {
      toast('Este app não está na lista.');
    } else if (p.acao === 'abrir' && typeof p.erro === 'string' && p.erro) {
      abrirDet(l.id);
      toastErro(textoDeErro({ codigo: p.erro }));
    } else if (p.acao === 'abrir' && l.pode_abrir) {
      rodar(() => invocar('abrir', { id: l.id }), () => l.nome + ' aberto.');
    } else if (p.acao === 'atualizar') {
      abrirDet(l.id);
      toast((instalado(l) && l.pode_atualizar) || l.atualizacao_necessaria
        ? l.nome + ' está desatualizado. Clique em Atualizar.'
        : l.nome + ' já está na versão mais nova.');
    } else {
      abrirDet(l.id);
      toast(l.nome);
    }
  }

  // ---- the launcher's own update ----

  function adiamentoGuardado() {
    try {
      const o = JSON.parse(window.localStorage.getItem(CHAVE_ADIADO));
      return o && typeof o === 'object' && typeof o.v === 'string' && typeof o.d === 'string' ? o : null;
    } catch (_) {
      return null;
    }
  }

  function adiada(versao) {
    if (estado.adiado === versao) return true;
    const g = adiamentoGuardado();
    return !!g && g.v === versao && g.d === hoje();
  }

  function adiar(versao) {
    estado.adiado = versao;
    try {
      window.localStorage.setItem(CHAVE_ADIADO, JSON.stringify({ v: versao, d: hoje() }));
    } catch (_) {
      // Without storage the postponement lasts for this page's life.
    }
  }

  function limparAdiamento() {
    estado.adiado = false;
    try {
      window.localStorage.removeItem(CHAVE_ADIADO);
    } catch (_) {
      // Nothing stored.
    }
  }

  function tipoQuerido(v) {
    if (!v.launcher_auto) return null;
    if (v.launcher_necessario && v.launcher_novo) return 'necessaria';
    if (v.launcher_necessario) {
      const aberto = estado.cartao && estado.cartao.tipo === 'necessaria-sem-versao';
      return estado.avisouSemVersao && !aberto ? null : 'necessaria-sem-versao';
    }
    if (v.launcher_novo && !adiada(v.launcher_novo)) return 'recomendada';
    return null;
  }

  function fecharCartao() {
    const c = estado.cartao;
    estado.cartao = null;
    if (c) c.dlg.fechar();
  }

  function cartaoLauncher() {
    const v = estado.v;
    if (!v) return;
    const tipo = tipoQuerido(v);
    const novo = v.launcher_novo || null;
    const c = estado.cartao;
    if (c && (c.tipo !== tipo || c.versao !== novo)) fecharCartao();
    if (!tipo || estado.cartao || dialogoAberto()) return;

    const necessaria = tipo !== 'recomendada';
    const corpo = el('div', 'cartao-launcher');
    const hd = el('div', 'cl-hd');
    const logo = el('img', 'ic ic-40');
    logo.alt = '';
    logo.width = 40;
    logo.height = 40;
    logo.src = 'logos/lirno-' + temaEfetivo() + '.svg';
    const col = el('div', 'cl-nome');
    col.append(el('b', null, 'Lirno Launcher'),
      el('span', necessaria ? 'ln-pill ln-warn' : 'ln-pill', necessaria ? 'Atualização necessária' : 'Nova versão'));
    hd.append(logo, col);
    corpo.appendChild(hd);
    if (novo) corpo.appendChild(el('p', 'cl-de', 'De ' + v.versao_launcher + ' para ' + novo));
    corpo.appendChild(el('p', null, {
      recomendada: 'Há uma versão nova do Launcher.',
      necessaria: 'Esta versão do Launcher precisa ser atualizada para continuar a usá-lo.',
      'necessaria-sem-versao': 'A versão nova ainda não está disponível. Tente de novo mais tarde.',
    }[tipo]));

    const acoes = [];
    if (tipo === 'recomendada') acoes.push({ rotulo: 'Depois', aoClicar: () => adiar(novo) });
    if (tipo === 'necessaria') {
      acoes.push({ rotulo: 'Fechar o Launcher', fecha: false, aoClicar: () => { invocar('sair_do_launcher', {}).catch(() => {}); } });
    }
    if (novo) {
      acoes.push({
        rotulo: 'Atualizar agora',
        tipo: 'pri',
        fecha: false,
        aoClicar: (b) => {
          LnUI.ocupado(b, true, 'Atualizando…');
          atualizarLauncher(b);
        },
      });
    } else {
      acoes.push({ rotulo: 'Entendi', tipo: 'pri' });
      estado.avisouSemVersao = true;
    }
    const registro = { dlg: null, tipo, versao: novo };
    registro.dlg = LnUI.dialogo({
      titulo: necessaria ? 'Atualização necessária' : 'Nova versão do Launcher',
      corpo,
      mini: true,
      obrigatorio: tipo === 'necessaria',
      foco: '.ln-dlg-ft .ln-pri',
      acoes,
      aoFechar: () => {
        if (estado.cartao === registro) estado.cartao = null;
      },
    });
    estado.cartao = registro;
  }

  // A closed dialog may have held back a required launcher update, which never stacks: it
  // shows as soon as the way is free. A recommended one waits for the next redraw.
  function depoisDeFecharDialogo() {
    setTimeout(() => {
      if (!estado.v || dialogoAberto()) return;
      const tipo = tipoQuerido(estado.v);
      if (tipo === 'necessaria' || tipo === 'necessaria-sem-versao') cartaoLauncher();
    }, 0);
  }

  function atualizarLauncher(b) {
    if (estado.ocupado || estado.trocandoLauncher) {
      if (b) LnUI.ocupado(b, false);
      return Promise.resolve(false);
    }
    estado.trocandoLauncher = true;
    toast('Baixando e conferindo o launcher ' + ((estado.v && estado.v.launcher_novo) || '') + '…');
    const falhou = (erro) => {
      estado.trocandoLauncher = false;
      if (b) LnUI.ocupado(b, false);
      if (estado.cartao && estado.cartao.tipo === 'recomendada') fecharCartao();
      return falhaDoLauncher(erro).then(() => false);
    };
    return invocar('atualizar_launcher', {}).then((ok) => {
      if (ok !== true) return falhou(undefined);
      // The new launcher runs and confirmed; this one is ending. The button stays busy.
      estado.trocandoLauncher = false;
      toast('Launcher atualizado. Abrindo a versão nova…');
      return true;
    }, (e) => falhou(e === undefined ? null : e));
  }

  function falhaDoLauncher(erro) {
    const generica = erro !== undefined ? textoDeErro(erro) : null;
    return invocar('motivo_da_ultima_falha', {}).then((m) => (typeof m === 'string' && m !== '' ? m : null), () => null)
      .then((motivo) => {
        const outros = Array.from(doc.querySelectorAll('.ln-scrim'))
          .filter((s) => !(estado.cartao && estado.cartao.dlg.scrim === s));
        if (outros.length) {
          toastErro(motivo || generica || CONSELHO_LAUNCHER);
          return;
        }
        const corpo = el('div');
        if (motivo || generica) corpo.appendChild(el('p', 'motivo', motivo || generica));
        corpo.appendChild(el('p', null, CONSELHO_LAUNCHER));
        LnUI.dialogo({
          titulo: 'Não foi possível atualizar',
          corpo,
          mini: true,
          acoes: [
            {
              rotulo: 'Abrir registro',
              fecha: false,
              aoClicar: () => {
                invocar('abrir_pasta_do_registro', {})
                  .catch(() => toastErro('Não foi possível abrir a pasta agora. Use «Copiar registro».'));
              },
            },
            { rotulo: 'Copiar registro', fecha: false, aoClicar: () => { copiarRegistro(); } },
            { rotulo: 'Fechar', tipo: 'pri' },
          ],
          aoFechar: depoisDeFecharDialogo,
        });
      });
  }

  // The text area goes at the end of the topmost dialog when one is open: the kit keeps the
  // focus inside that dialog, and the copy needs the area focused and selected.
  function copiarPelaAreaDeTexto(texto) {
    const ta = el('textarea', 'registro');
    ta.readOnly = true;
    ta.value = texto;
    const scrims = doc.querySelectorAll('.ln-scrim');
    const anterior = doc.activeElement;
    (scrims.length ? scrims[scrims.length - 1] : doc.body).appendChild(ta);
    ta.focus();
    ta.select();
    let ok = false;
    try {
      ok = doc.execCommand('copy');
    } catch (_) {
      ok = false;
    }
    ta.remove();
    if (anterior && anterior.isConnected && typeof anterior.focus === 'function') anterior.focus();
    return ok;
  }

  // Copies the failure record. The clipboard write starts here, inside the click, with a
  // promise of the text: WebKitGTK drops the user's gesture across an awaited command, and a
  // write started after the answer would be refused.
  function copiarRegistro() {
    const texto = invocar('texto_do_registro', {}).then((t) => (typeof t === 'string' ? t : ''));
    let escrita = null;
    const area = navigator.clipboard;
    if (area && typeof area.write === 'function' && typeof window.ClipboardItem === 'function') {
      try {
        const conteudo = texto.then((t) => new Blob([t], { type: 'text/plain' }));
        conteudo.catch(() => {});  // a failed read is reported below, once
        escrita = area.write([new window.ClipboardItem({ 'text/plain': conteudo })]);
      } catch (_) {
        escrita = null;
      }
    }
    if (escrita) escrita.catch(() => {});
    return texto.then((t) => {
      const direta = escrita || (area && typeof area.writeText === 'function'
        ? Promise.resolve().then(() => area.writeText(t)) : Promise.reject(new Error('sem área')));
      return direta.then(() => true, () => copiarPelaAreaDeTexto(t)).then((ok) => {
        if (ok) toast('Registro copiado. Cole na mensagem ao suporte.');
        else toastErro('Não foi possível copiar. Use «Abrir registro».');
      });
    }, () => {
      toastErro('Não foi possível ler o registro agora.');
    });
  }

  // The footer's version button and "Verificar atualização": resolves when the check ends.
  function verificarLauncher() {
    const v = estado.v;
    if (v && v.launcher_novo && v.launcher_auto) {
      atualizarLauncher(null);
      return Promise.resolve();
    }
    limparAdiamento();
    return rodar(() => invocar('visao', { atualizar: true }), mensagemDaLista);
  }

  // ---- settings, notices, help, the tray notice ----

  function modalConfig() {
    if (dialogoAberto() || abrindoConfig) return;
    abrindoConfig = true;
    const comBandeja = !!(estado.v && estado.v.bandeja);
    const estadoAuto = comBandeja
      ? invocar('autoiniciar_estado', {}).then((x) => (typeof x === 'boolean' ? x : null), () => null)
      : Promise.resolve(null);
    estadoAuto.then((auto) => {
      abrindoConfig = false;
      if (!dialogoAberto()) abrirConfig(auto);
    });
  }

  function abrirConfig(auto) {
    const chaves = [];
    let restaurando = false;
    // A switch whose change failed is flipped back by a click of its own, which keeps the
    // kit's switch and its state in step; that click is not sent to the backend.
    const trocar = (indice, comando, chave, depois) => (valor) => {
      if (restaurando) return;
      invocar(comando, { [chave]: valor }).then(() => { if (depois) depois(valor); }, () => {
        const sw = chaves[indice];
        if (sw && sw.isConnected) {
          restaurando = true;
          sw.click();
          restaurando = false;
        }
        toastErro(ERRO_MUDAR);
      });
    };
    const geral = [];
    if (auto !== null) {
      geral.push({ rotulo: 'Abrir o launcher ' + textoInicio(), valor: auto,
        aoMudar: trocar(geral.length, 'autoiniciar_definir', 'ativo') });
    }
    const indiceApps = geral.length;
    geral.push({
      rotulo: 'Atualizar meus apps automaticamente quando não estiverem em uso',
      valor: !!(estado.v && estado.v.apps_automaticos),
      aoMudar: trocar(indiceApps, 'apps_automaticos_definir', 'ligado', (x) => {
        if (estado.v) estado.v.apps_automaticos = x;
      }),
    });
    const d = LnUI.configuracoes({
      geral,
      atalhos: ATALHOS.map((a) => ({ nome: a.texto, tecla: a.tecla })),
      sobre: {
        nome: 'Lirno Launcher',
        versao: textoVersao() || '—',
        aoVerificar: verificarLauncher,
        aoAvisos: avisosDeTerceiros,
      },
    });
    chaves.push(...d.el.querySelectorAll('.ln-sw-s'));
    const linhaApps = chaves[indiceApps] && chaves[indiceApps].closest('.ln-it');
    if (linhaApps) {
      linhaApps.after(el('p', 'apoio', 'Desligado (o padrão): o launcher só avisa e você usa Atualizar ou ' +
        'Atualizar todos. Ligado: ele atualiza sozinho os apps que não estão abertos.'));
    }
    // The kit's dialog has no close hook of its own for the panel: watch for its removal.
    const observador = new MutationObserver(() => {
      if (d.scrim.isConnected) return;
      observador.disconnect();
      depoisDeFecharDialogo();
    });
    observador.observe(doc.body, { childList: true });
  }

  function avisosDeTerceiros() {
    LnUI.dialogo({
      titulo: 'Avisos de terceiros',
      corpo: 'Este launcher usa a fonte IBM Plex (IBM Corp., licença SIL Open Font License 1.1), os ícones ' +
        'Feather (licença MIT) e as bibliotecas de código aberto listadas nos arquivos de licença que ' +
        'acompanham cada versão.',
      mini: true,
      acoes: [{ rotulo: 'Fechar', tipo: 'pri' }],
    });
  }

  function modalAjuda() {
    if (dialogoAberto()) return;
    const corpo = el('div', 'ajuda');
    const parte = (titulo, ...paragrafos) => {
      corpo.appendChild(el('h3', 'ajuda-t', titulo));
      for (const p of paragrafos) corpo.appendChild(p instanceof Node ? p : el('p', null, p));
    };
    parte('O que é o launcher', 'Ele instala, atualiza e abre os apps da Lirno. A lista de apps é conferida a ' +
      'cada abertura; seus apps continuam abrindo mesmo sem internet.');
    parte('Como usar', 'Instalar ou Atualizar: botão principal de cada app. «…» abre Detalhes, Mostrar na pasta ' +
      'e Desinstalar. O ícone de verificar confere a lista de novo, e a versão no rodapé verifica o próprio launcher.',
    'O launcher inicia só ' + textoBandeja() + ' e mantém seus apps em dia. Fechar a janela não encerra o ' +
      'launcher: use «Sair» no menu do ícone da ' + nomeBandeja() + '.');
    parte('Atalhos', ...ATALHOS.map((a) => {
      const p = el('p', 'atalho');
      p.append(el('kbd', 'tecla', a.tecla), doc.createTextNode('\u00a0\u00a0' + a.texto));
      return p;
    }));
    parte('Ajuda online', el('p', 'mono', AJUDA_ONLINE));
    LnUI.dialogo({ titulo: 'Ajuda e atalhos', corpo, acoes: [{ rotulo: 'Fechar', tipo: 'pri' }], aoFechar: depoisDeFecharDialogo });
  }

  function avisoBandeja() {
    if (dialogoAberto()) return;
    LnUI.dialogo({
      titulo: 'O launcher fica na ' + nomeBandeja(),
      corpo: 'O Lirno Launcher abre junto com o ' + (SO === 'windows' ? 'Windows' : 'sistema') + ' e fica ' +
        textoBandeja() + ', para manter seus apps em dia. Fechar a janela não encerra o launcher: para sair de ' +
        'vez, use «Sair» no menu do ícone. Você pode desligar o início automático nas configurações (engrenagem).',
      mini: true,
      acoes: [
        {
          rotulo: 'Desligar o início automático',
          aoClicar: () => {
            invocar('autoiniciar_definir', { ativo: false }).then(
              () => toast('O launcher não abrirá mais ' + textoInicio() + '.'),
              () => toastErro(ERRO_MUDAR));
          },
        },
        { rotulo: 'Entendi', tipo: 'pri' },
      ],
      aoFechar: depoisDeFecharDialogo,
    });
  }

  // ---- background refresh ----

  function aplicarSemAcao(v) {
    if (!ehVisao(v) || estado.ocupado) return;
    estado.v = v;
    desenhar();
    if (estado.aberto) detalhes();
  }

  function verificarEmSegundoPlano() {
    if (estado.ocupado || estado.trocandoLauncher || !estado.v) return;
    ultimaVerificacao = Date.now();
    invocar('visao', { atualizar: true }).then(aplicarSemAcao, () => {});
  }

  function talvezVerificar() {
    if (Date.now() - ultimaVerificacao > VOLTA_MIN_MS) verificarEmSegundoPlano();
  }

  // ---- start ----

  function migrarTema() {
    try {
      const antigo = window.localStorage.getItem('lirno-tema');
      if (antigo !== null && window.localStorage.getItem('ln.tema') === null) {
        window.localStorage.setItem('ln.tema', antigo);
      }
      window.localStorage.removeItem('lirno-tema');
    } catch (_) {
      // No storage: nothing to migrate.
    }
  }

  // The first view on screen is reported as a performance mark once it has been painted
  // (two frames on), so that a start can be timed to what the user sees.
  let primeiraVisaoMarcada = false;
  function marcarPrimeiraVisao() {
    if (primeiraVisaoMarcada) return;
    primeiraVisaoMarcada = true;
    requestAnimationFrame(() => requestAnimationFrame(() => performance.mark(MARCA_PRIMEIRA_VISAO)));
  }

  function aplicarVisao(v) {
    if (!ehVisao(v)) return;
    estado.v = v;
    desenhar();
    marcarPrimeiraVisao();
    if (estado.aberto) detalhes();
    if (pedido) tratarPedido();
  }

  function iniciar() {
    migrarTema();

    faixaLista = LnUI.faixa({ tipo: 'aviso', texto: '' });
    faixaLista.fechar();
    $('faixas').appendChild(faixaLista.el);
    visaoUI = LnUI.visao({
      valor: 'grade',
      aoMudar: (v) => {
        estado.visao = v === 'lista' ? 'tabela' : 'grade';
        desenhar();
      },
    });
    $('visao').appendChild(visaoUI.el);
    abasUI = LnUI.abas({
      rotulo: 'Filtro',
      ativa: 'todos',
      abas: [
        { id: 'todos', rotulo: 'Todos', contagem: 0 },
        { id: 'instalados', rotulo: 'Instalados', contagem: 0 },
        { id: 'atualizacoes', rotulo: 'Atualizações', contagem: 0 },
        { id: 'nao', rotulo: 'Não instalados', contagem: 0 },
      ],
      aoMudar: (id) => {
        estado.filtro = id;
        desenhar();
      },
    });
    $('abas').appendChild(abasUI.el);
    ordemUI = LnUI.dropdown({
      rotulo: 'Ordem',
      auto: true,
      valor: 'suite',
      opcoes: [{ valor: 'suite', texto: 'Ordem da suíte' }, { valor: 'nome', texto: 'Nome A–Z' }],
      aoMudar: (v) => {
        estado.ordem = v;
        desenhar();
      },
    });
    $('ordem').appendChild(ordemUI.el);

    $('busca').addEventListener('input', (e) => {
      estado.busca = e.target.value;
      desenhar();
    });
    $('cfg').addEventListener('click', modalConfig);
    $('ajuda').addEventListener('click', modalAjuda);
    $('rec').addEventListener('click', verificarDeNovo);
    $('todos').addEventListener('click', atualizarTodos);
    $('pe-ver').addEventListener('click', () => { verificarLauncher(); });
    $('pe-tema').appendChild(LnUI.tema.interruptor());
    LnUI.dica($('ajuda'), 'Ajuda e atalhos', 'F1');
    LnUI.dica($('cfg'), 'Configurações', 'Ctrl+,');
    LnUI.dica($('rec'), 'Verificar de novo');

    // The logos follow the effective theme.
    const redesenharTema = () => {
      desenhar();
      if (estado.aberto) detalhes();
    };
    new MutationObserver(redesenharTema).observe(doc.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', redesenharTema);

    LnUI.iniciar();

    LnUI.atalho('F1', () => { if (!dialogoAberto()) modalAjuda(); });
    LnUI.atalho('Ctrl+,', () => { if (!dialogoAberto()) modalConfig(); });
    LnUI.atalho('Ctrl+F', () => {
      if (dialogoAberto()) return;
      $('busca').focus();
      $('busca').select();
    });

    ouvir('entrada', receberEntrada);

    setInterval(verificarEmSegundoPlano, INTERVALO_VERIFICA_MS);
    doc.addEventListener('visibilitychange', () => { if (doc.visibilityState === 'visible') talvezVerificar(); });
    window.addEventListener('focus', talvezVerificar);
    ouvir('catalogo-verificado', () => {
      ultimaVerificacao = Date.now();
      invocar('visao', { atualizar: false }).then(aplicarSemAcao, () => {});
    });
    ouvir('verificado', () => {
      toast('Lista verificada.');
      invocar('visao', { atualizar: false }).then((v) => {
        if (!ehVisao(v)) return;
        estado.v = v;
        desenhar();
      }, () => {});
    });

    invocar('modo_janela', {}).then((m) => {
      if (m && typeof m.so === 'string') SO = m.so;
    }, () => {}).then(() => invocar('primeiro_uso_bandeja', {})).then((sim) => {
      if (sim === true) avisoBandeja();
    }, () => {});
    invocar('entrada_pendente', {}).then(receberEntrada, () => {});
    invocar('visao', { atualizar: false }).then((v) => {
      aplicarVisao(v);
      invocar('visao', { atualizar: true }).then(aplicarVisao, (e) => toastErro(textoDeErro(e)));
    }, (e) => toastErro(textoDeErro(e)));
  }

  iniciar();
})();
