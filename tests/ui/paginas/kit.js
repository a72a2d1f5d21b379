// The kit test page: every kit component on one page, with handles for the tests.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const escuro = LnUI.tema.efetivo() === 'escuro';
  const tema = escuro ? 'escuro' : 'claro';
  $('logo').src = '/logos/lirno-' + tema + '.svg';
  for (const nome of ['lirno', 'lntarso', 'lnquadro', 'lnselo', 'lnrumo']) {
    const img = document.createElement('img');
    img.className = 'demo-logo';
    img.alt = '';
    img.src = '/logos/' + nome + '-' + tema + '.svg';
    $('logos').appendChild(img);
  }
  const icone = document.createElement('img');
  icone.className = 'demo-logo';
  icone.alt = '';
  icone.src = '/logos/launcher-icone.png';
  $('logos').appendChild(icone);

  const eventos = [];
  const kit = { eventos };

  kit.abas = LnUI.abas({
    rotulo: 'Filtro',
    abas: [
      { id: 'todos', rotulo: 'Todos', contagem: 1234 },
      { id: 'instalados', rotulo: 'Instalados', contagem: 3 },
      { id: 'atualizacoes', rotulo: 'Atualizações', contagem: 1 },
      { id: 'nao', rotulo: 'Não instalados' },
    ],
    aoMudar: (id) => eventos.push('aba:' + id),
  });
  $('lugar-abas').replaceWith(kit.abas.el);

  kit.ordem = LnUI.dropdown({
    rotulo: 'Ordem',
    auto: true,
    opcoes: [{ valor: 'suite', texto: 'Ordem da suíte' }, { valor: 'nome', texto: 'Nome (A–Z)' }],
    valor: 'suite',
    aoMudar: (v) => eventos.push('ordem:' + v),
  });
  $('lugar-ordem').replaceWith(kit.ordem.el);

  kit.visao = LnUI.visao({ valor: 'grade', aoMudar: (v) => eventos.push('visao:' + v) });
  $('lugar-visao').replaceWith(kit.visao.el);

  const frutas = ['Abacate', 'Banana', 'Caju', 'Damasco', 'Embaúba', 'Figo', 'Goiaba', 'Jaca',
    'Kiwi', 'Laranja', 'Manga', 'Banana-da-terra', 'Acerola'];
  kit.dd13 = LnUI.dropdown({ rotulo: 'Fruta', opcoes: frutas, aoMudar: (v) => eventos.push('fruta:' + v) });
  $('lugar-dd13').replaceWith(kit.dd13.el);
  kit.dd12 = LnUI.dropdown({ rotulo: 'Fruta curta', opcoes: frutas.slice(0, 12), valor: 'Caju' });
  $('lugar-dd12').replaceWith(kit.dd12.el);

  kit.menu = LnUI.menu({
    itens: [
      { rotulo: 'Abrir pasta', aoClicar: () => eventos.push('menu:pasta') },
      { rotulo: 'Reparar', aoClicar: () => eventos.push('menu:reparar') },
      { rotulo: 'Ver site', desabilitado: true, dica: 'Sem site' },
      { separador: true },
      { rotulo: 'Desinstalar', perigo: true, aoClicar: () => eventos.push('menu:desinstalar') },
    ],
  });
  $('lugar-menu').replaceWith(kit.menu.el);

  const apps = [
    ['lntarso', 'LnTarso', 'Assina documentos e guarda o histórico.', 'Instalado', 'ln-ok', '2.4.1'],
    ['lnquadro', 'LnQuadro', 'Quadros de tarefas para a equipe.', 'Atualização necessária', 'ln-warn', '1.9.0'],
    ['lnselo', 'LnSelo', 'Componente de assinatura no navegador.', 'Disponível', '', '3.0.0'],
    ['lnrumo', 'LnRumo', 'Rotas e entregas do dia.', 'Indisponível', 'ln-mute', '0.8.2'],
  ];
  for (const [id, nome, desc, estado, classe, versao] of apps) {
    const card = document.createElement('div');
    card.className = 'ln-card';
    const hd = document.createElement('div');
    hd.className = 'ln-card-hd';
    const img = document.createElement('img');
    img.className = 'demo-logo';
    img.alt = '';
    img.src = '/logos/' + id + '-' + tema + '.svg';
    const h = document.createElement('h3');
    h.textContent = nome;
    hd.append(img, h);
    const p = document.createElement('p');
    p.textContent = desc;
    const pill = document.createElement('span');
    pill.className = 'ln-pill ' + classe;
    pill.textContent = estado;
    const ft = document.createElement('div');
    ft.className = 'ln-card-ft';
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'ln-btn ln-pri';
    b.textContent = 'Abrir';
    const v = document.createElement('span');
    v.className = 'ln-it-s';
    v.textContent = versao;
    ft.append(b, v);
    card.append(hd, p, pill, ft);
    $('grade').appendChild(card);

    const tr = document.createElement('tr');
    tr.className = 'ln-clic';
    tr.tabIndex = 0;
    tr.dataset.id = id;
    for (const [texto, cl] of [[nome, ''], [estado, ''], [versao, 'ln-num']]) {
      const td = document.createElement('td');
      td.textContent = texto;
      if (cl) td.className = cl;
      tr.appendChild(td);
    }
    const acoes = document.createElement('td');
    acoes.className = 'ln-acoes-l';
    const ab = document.createElement('button');
    ab.type = 'button';
    ab.className = 'ln-btn';
    ab.textContent = 'Abrir';
    ab.addEventListener('click', () => eventos.push('botao:' + id));
    acoes.appendChild(ab);
    tr.appendChild(acoes);
    $('tabela-corpo').appendChild(tr);
  }
  kit.tabela = LnUI.tabela($('tabela'), {
    selecionavel: true,
    aoOrdenar: (id, dir) => eventos.push('ordenar:' + id + ':' + dir),
    aoAbrir: (tr) => eventos.push('abrir:' + tr.dataset.id),
  });

  for (const [id, texto, fixa] of [['a', 'Primeiro (fixo)', true], ['b', 'Segundo'], ['c', 'Terceiro'], ['d', 'Quarto']]) {
    const tr = document.createElement('tr');
    tr.dataset.id = id;
    if (fixa) tr.setAttribute('data-fixa', '');
    const c1 = document.createElement('td');
    c1.className = 'ln-alca-c';
    const c2 = document.createElement('td');
    c2.textContent = texto;
    tr.append(c1, c2);
    $('ordem-corpo').appendChild(tr);
  }
  kit.salvar = null; // a test sets how the next save answers
  kit.ordenavel = LnUI.ordenavel($('ordem-corpo'), {
    rotulo: 'Itens',
    aoOrdenar: (id, pos) => {
      eventos.push('mover:' + id + ':' + pos);
      return kit.salvar ? kit.salvar(id, pos) : undefined;
    },
  });

  kit.faixa = LnUI.faixa({
    tipo: 'aviso',
    texto: 'A lista de apps venceu. Verifique de novo para ver as versões atuais.',
    acoes: [{ rotulo: 'Verificar de novo', aoClicar: () => eventos.push('faixa:verificar') }],
    fechavel: true,
    em: $('principal'),
  });

  const pe = LnUI.tema.interruptor();
  $('lugar-tema').replaceWith(pe);
  kit.interruptor = pe;

  $('btn-ocupado').addEventListener('click', () => eventos.push('clique:ocupado'));
  $('cfg').addEventListener('click', () => { kit.painel = LnUI.configuracoes({}); });
  LnUI.atalho('Ctrl+,', () => eventos.push('atalho:ctrl-virgula'));
  LnUI.atalho('F1', () => eventos.push('atalho:f1'));
  LnUI.iniciar();
  window.kit = kit;
})();
