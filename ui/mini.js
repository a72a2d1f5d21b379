// The mini window's script: draws the state of the update-and-open flow that the backend
// keeps, asking for it again 400 ms after each answer or failure. It starts nothing; its one
// action is closing the window after a result that needs reading.
(function () {
  'use strict';

  const ORDEM = ['esperando', 'atualizando', 'abrindo'];
  const INTERVALO_MS = 400;
  const $ = (id) => document.getElementById(id);
  const itens = Array.from($('m-etapas').children);

  function invocar(nome) {
    try {
      return Promise.resolve(window.__LIRNO__.core.invoke(nome, {}));
    } catch (e) {
      return Promise.reject(e);
    }
  }

  function titulo(texto) {
    $('m-tit').textContent = texto;
  }

  function mensagem(texto) {
    $('m-msg').textContent = texto;
    $('m-msg').hidden = texto === '';
  }

  function desenhar(s) {
    if (!s || typeof s !== 'object') return;
    const nome = typeof s.nome === 'string' && s.nome !== '' ? s.nome : 'o app';
    const rotulos = {
      esperando: 'Esperando ' + nome + ' fechar',
      atualizando: 'Atualizando ' + nome,
      abrindo: 'Abrindo ' + nome + ' de novo',
    };
    for (const li of itens) li.textContent = rotulos[li.dataset.etapa];

    const fim = s.fim && typeof s.fim === 'object' ? s.fim : null;
    if (!fim) {
      const atual = ORDEM.indexOf(s.estagio);
      itens.forEach((li, i) => {
        const marca = atual < 0 || i > atual ? 'pendente' : i < atual ? 'feito' : 'atual';
        li.className = marca;
        if (marca === 'atual') li.setAttribute('aria-current', 'step');
        else li.removeAttribute('aria-current');
      });
      $('m-etapas').hidden = false;
      titulo('Atualizando ' + nome + '…');
      mensagem('');
      $('m-fechar').hidden = true;
      return;
    }

    $('m-etapas').hidden = true;
    if (fim.resultado === 'atualizado') {
      titulo(nome + ' atualizado.');
      mensagem('');
    } else if (fim.resultado === 'nao-fechou') {
      titulo('A atualização não foi feita.');
      mensagem(nome + ' continua aberto. Feche-o e peça a atualização de novo.');
    } else if (fim.resultado === 'sem-versao-nova') {
      titulo(nome + ' já está na versão mais nova.');
      mensagem('');
    } else {
      const motivo = typeof fim.motivo === 'string' && fim.motivo !== '' ? fim.motivo + ' ' : '';
      titulo('Não foi possível atualizar ' + nome + '.');
      mensagem(motivo + (fim.reaberto === true
        ? nome + ' continua na versão anterior e foi aberto de novo.'
        : nome + ' continua na versão anterior.'));
    }
    // After "atualizado" the backend closes the window by itself.
    $('m-fechar').hidden = fim.resultado === 'atualizado';
  }

  function consultar() {
    invocar('mini_estado')
      .then(desenhar)
      .catch(() => {})
      .then(() => setTimeout(consultar, INTERVALO_MS));
  }

  $('m-fechar').addEventListener('click', () => {
    invocar('mini_fechar').catch(() => {});
  });
  consultar();
})();
