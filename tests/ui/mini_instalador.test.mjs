// Page tests of the two small pages: the mini window (drawing each state of the update-and-open
// flow, polling 400 ms after every answer or failure) and the installer (screens per mode and
// fixed screen, progress from "etapa" events, both error tables, closing, dragging); and their
// screenshots, every installer screen included (test artefacts under the build folder).
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { pastaDeArtefatos, usarPaginas } from './apoio.mjs';
import { MODO, adiar, chamadas, emitir, esquecerChamadas, responder, soltar, tique } from './catalogo_comum.mjs';

const { comPagina } = usarPaginas();

const HOSTIL = '<img src=x onerror="document.title=\'pego\'">';
const erro = (codigo) => ({ __erro: codigo === undefined ? { ids: [] } : { codigo, ids: [] } });

describe('mini', () => {
  const ESTADO_VAZIO = { nome: '', estagio: null, fim: null };
  const lerMini = (page) => page.evaluate(() => {
    const msg = document.getElementById('m-msg');
    return {
      titulo: document.getElementById('m-tit').textContent,
      itens: document.getElementById('m-etapas').hidden ? null
        : Array.from(document.querySelectorAll('#m-etapas li')).map((li) => [li.textContent, li.className]),
      msg: msg.hidden ? null : msg.textContent,
      fechar: !document.getElementById('m-fechar').hidden,
    };
  });
  const etapas = (nome, a, b, c) => [[`Esperando ${nome} fechar`, a], [`Atualizando ${nome}`, b], [`Abrindo ${nome} de novo`, c]];

  const CASOS = [
    [{ nome: 'LnTarso', estagio: 'atualizando', fim: null },
      { titulo: 'Atualizando LnTarso…', itens: etapas('LnTarso', 'feito', 'atual', 'pendente'), msg: null, fechar: false }],
    [{ nome: '', estagio: null, fim: null },
      { titulo: 'Atualizando o app…', itens: etapas('o app', 'pendente', 'pendente', 'pendente'), msg: null, fechar: false }],
    [{ nome: 'LnTarso', estagio: 'abrindo', fim: null },
      { titulo: 'Atualizando LnTarso…', itens: etapas('LnTarso', 'feito', 'feito', 'atual'), msg: null, fechar: false }],
    [{ nome: 'LnTarso', estagio: 'outro', fim: null },
      { titulo: 'Atualizando LnTarso…', itens: etapas('LnTarso', 'pendente', 'pendente', 'pendente'), msg: null, fechar: false }],
    [{ nome: 'LnTarso', estagio: 'abrindo', fim: { resultado: 'atualizado' } },
      { titulo: 'LnTarso atualizado.', itens: null, msg: null, fechar: false }],
    [{ nome: 'LnTarso', estagio: 'esperando', fim: { resultado: 'nao-fechou' } },
      { titulo: 'A atualização não foi feita.', itens: null,
        msg: 'LnTarso continua aberto. Feche-o e peça a atualização de novo.', fechar: true }],
    [{ nome: 'LnTarso', estagio: 'abrindo', fim: { resultado: 'sem-versao-nova', reaberto: true } },
      { titulo: 'LnTarso já está na versão mais nova.', itens: null, msg: null, fechar: true }],
    [{ nome: 'LnTarso', estagio: 'abrindo', fim: { resultado: 'falhou', codigo: 'sem-internet', motivo: 'Sem internet.', reaberto: true } },
      { titulo: 'Não foi possível atualizar LnTarso.', itens: null,
        msg: 'Sem internet. LnTarso continua na versão anterior e foi aberto de novo.', fechar: true }],
    [{ nome: 'LnTarso', estagio: 'atualizando', fim: { resultado: 'falhou', codigo: 'sistema', motivo: '', reaberto: false } },
      { titulo: 'Não foi possível atualizar LnTarso.', itens: null, msg: 'LnTarso continua na versão anterior.', fechar: true }],
    [{ nome: HOSTIL, estagio: null, fim: { resultado: 'falhou', codigo: 'sistema', motivo: HOSTIL, reaberto: false } },
      { titulo: `Não foi possível atualizar ${HOSTIL}.`, itens: null, msg: `${HOSTIL} ${HOSTIL} continua na versão anterior.`,
        fechar: true }],
  ];

  it('cada estado desenhado: etapas, título, mensagem e "Fechar"', async () => {
    await comPagina('/mini.html', { janela: 'mini', relogio: true, respostas: { mini_estado: ESTADO_VAZIO } }, async (page) => {
      assert.deepEqual(await lerMini(page), { titulo: 'Atualizando o app…',
        itens: etapas('o app', 'pendente', 'pendente', 'pendente'), msg: null, fechar: false });
      for (const [estado, esperado] of CASOS) {
        await responder(page, 'mini_estado', estado);
        await page.clock.runFor(400);
        await tique(page);
        assert.deepEqual(await lerMini(page), esperado, JSON.stringify(estado));
      }
      assert.equal(await page.evaluate(() => document.querySelectorAll('img').length), 0);
      // Each answer is drawn whole: a running state after a result shows the stages again.
      await responder(page, 'mini_estado', CASOS[0][0]);
      await page.clock.runFor(400);
      await tique(page);
      assert.deepEqual(await lerMini(page), CASOS[0][1]);
      assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('#m-etapas li'))
        .map((li) => getComputedStyle(li, '::before').content)), ['"•\u00a0\u00a0"', '"▸\u00a0\u00a0"', '"○\u00a0\u00a0"']);
    });
  });

  it('consulta 400 ms depois de cada resposta ou falha, e nunca duas de uma vez', async () => {
    await comPagina('/mini.html', { janela: 'mini', relogio: true, respostas: { mini_estado: CASOS[0][0] } }, async (page) => {
      const n = async () => (await chamadas(page, 'mini_estado')).length;
      const base = await n();
      assert.ok(base >= 1);
      await page.clock.runFor(399);
      assert.equal(await n(), base);
      await page.clock.runFor(1);
      assert.equal(await n(), base + 1);
      // A failure leaves the screen as it was, and the next call comes 400 ms later.
      await responder(page, 'mini_estado', erro('sistema'));
      await page.clock.runFor(400);
      assert.equal(await n(), base + 2);
      assert.equal((await lerMini(page)).titulo, 'Atualizando LnTarso…');
      await page.clock.runFor(399);
      assert.equal(await n(), base + 2);
      await page.clock.runFor(1);
      assert.equal(await n(), base + 3);
      // An answer that takes long holds the next call back until it arrives.
      await adiar(page, 'mini_estado');
      await page.clock.runFor(400);
      assert.equal(await n(), base + 4);
      await page.clock.runFor(5000);
      assert.equal(await n(), base + 4);
      await soltar(page, 'mini_estado', CASOS[2][0]);
      assert.equal((await lerMini(page)).itens[2][1], 'atual');
      await page.clock.runFor(399);
      assert.equal(await n(), base + 4);
      await page.clock.runFor(1);
      assert.equal(await n(), base + 5);
    });
  });

  it('"Fechar" chama mini_fechar; uma falha é ignorada', async () => {
    const fim = { nome: 'LnTarso', estagio: null, fim: { resultado: 'nao-fechou' } };
    for (const resposta of [null, erro('sistema')]) {
      await comPagina('/mini.html', { janela: 'mini', respostas: { mini_estado: fim, mini_fechar: resposta } }, async (page) => {
        await page.click('#m-fechar');
        await tique(page);
        assert.deepEqual(await chamadas(page, 'mini_fechar'), [{}]);
        assert.equal(await page.isVisible('#m-fechar'), true);
      });
    }
  });

  it('capturas de tela', async () => {
    const pasta = pastaDeArtefatos();
    for (const [esquema, nome, estado] of [
      ['light', 'mini-andando-claro.png', CASOS[0][0]],
      ['dark', 'mini-andando-escuro.png', CASOS[0][0]],
      ['light', 'mini-falhou-claro.png', CASOS[7][0]],
    ]) {
      await comPagina('/mini.html', { janela: 'mini', esquema, tamanho: { width: 420, height: 220 },
        respostas: { mini_estado: estado } }, async (page) => {
        await page.waitForFunction(() => document.getElementById('m-tit').textContent !== 'Atualizando…');
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: join(pasta, nome), animations: 'disabled' });
      });
    }
  });
});

describe('instalador', () => {
  const PASTA = 'C:\\Users\\ana\\AppData\\Local\\Lirno Launcher';
  const modo = (m, tela = null) => ({ ...MODO, modo: m, pasta: PASTA, tela });
  const telaVisivel = (page) => page.evaluate(() =>
    Array.from(document.querySelectorAll('.tela')).filter((t) => !t.hidden).map((t) => t.id));
  const progresso = (page) => page.evaluate(() => [document.getElementById('prog-titulo').textContent,
    document.getElementById('prog-etapa').textContent, document.getElementById('pct').textContent,
    document.getElementById('trilho').getAttribute('aria-valuenow'), document.getElementById('enche').style.width]);
  const focado = (page) => page.evaluate(() => document.activeElement.id);
  const ERRO_INSTALAR = 'Não foi possível instalar. Tente de novo.';
  const ERRO_REMOVER = 'Não foi possível desinstalar. Tente de novo.';

  it('instalar: opções, progresso pelos eventos, tranca do fechar, concluir com as caixas', async () => {
    await comPagina('/instalador.html', { respostas: { modo_janela: modo('instalar'), fechar_janela: null } }, async (page) => {
      await page.waitForFunction(() => !document.getElementById('t-abertura').hidden);
      assert.deepEqual(await telaVisivel(page), ['t-abertura']);
      assert.equal(await focado(page), 'instalar');
      assert.deepEqual(await page.evaluate(() => [document.getElementById('op-pasta').value,
        document.getElementById('op-menu').value, document.getElementById('op-pasta').readOnly]), [PASTA, 'Lirno', true]);
      assert.equal(await page.isHidden('#opcoes'), true);
      await page.click('#opcoes-b');
      assert.deepEqual(await page.evaluate(() => [document.getElementById('opcoes').hidden,
        document.getElementById('opcoes-b').getAttribute('aria-expanded'),
        document.getElementById('t-abertura').classList.contains('compacta')]), [false, 'true', true]);
      await page.click('#opcoes-b');
      assert.equal(await page.getAttribute('#opcoes-b', 'aria-expanded'), 'false');

      await adiar(page, 'instalar_launcher');
      await page.click('#instalar');
      assert.deepEqual(await telaVisivel(page), ['t-progresso']);
      assert.deepEqual(await progresso(page), ['Instalando…', 'Copiando arquivos…', '0%', '0', '0%']);
      assert.equal(await page.isDisabled('#x'), true);
      await page.click('#x', { force: true });
      await page.evaluate(() => document.getElementById('instalar').click());
      assert.deepEqual(await chamadas(page, 'fechar_janela'), []);
      assert.equal((await chamadas(page, 'instalar_launcher')).length, 1);
      for (const [evento, esperado] of [
        [{ etapa: 'atalhos', pct: 40.7 }, ['Criando atalhos…', '40%', '40', '40%']],
        [{ etapa: 'programas', pct: 50 }, ['Criando atalhos…', '50%', '50', '50%']],
        [{ etapa: 'registro', pct: 150 }, ['Registrando o aplicativo no Windows…', '100%', '100', '100%']],
        [{ etapa: 'copiando' }, ['Copiando arquivos…', '0%', '0', '0%']],
        [{ etapa: 'toString', pct: -3 }, ['Copiando arquivos…', '0%', '0', '0%']],
      ]) {
        await emitir(page, 'etapa', evento);
        assert.deepEqual((await progresso(page)).slice(1), esperado, JSON.stringify(evento));
      }
      await soltar(page, 'instalar_launcher', null);
      assert.deepEqual(await telaVisivel(page), ['t-concluida']);
      assert.equal(await focado(page), 'concluir');
      assert.equal((await progresso(page))[2], '100%');
      assert.equal(await page.isDisabled('#x'), false);

      await adiar(page, 'concluir_instalacao');
      await page.click('#c-atalho');
      await page.click('#concluir');
      await page.click('#concluir');
      assert.deepEqual(await chamadas(page, 'concluir_instalacao'), [{ atalho: false, abrir: true }]);
      // Success: the backend ends the installer, and the page stays locked until then.
      await soltar(page, 'concluir_instalacao', null);
      assert.equal(await page.isDisabled('#x'), true);
    });
  });

  it('falhas do instalar e do concluir: frase da tabela de instalação, destrava', async () => {
    await comPagina('/instalador.html', { respostas: { modo_janela: modo('instalar'), fechar_janela: null } }, async (page) => {
      await page.waitForFunction(() => !document.getElementById('t-abertura').hidden);
      for (const [resposta, texto] of [
        [erro('programas-abertos'), ERRO_INSTALAR],
        [erro('em-uso'), 'O Lirno Launcher está aberto. Feche-o e tente de novo.'],
        [erro(), ERRO_INSTALAR],
        [{ __erro: 'Command instalar_launcher not allowed by ACL' }, ERRO_INSTALAR],
        [erro('sistema'), ERRO_INSTALAR],
      ]) {
        await responder(page, 'instalar_launcher', resposta);
        await page.click('#instalar');
        await tique(page);
        assert.deepEqual(await telaVisivel(page), ['t-abertura']);
        assert.equal(await page.textContent('#erro-abertura'), texto, JSON.stringify(resposta));
        assert.equal(await page.isVisible('#erro-abertura'), true);
        assert.equal(await page.getAttribute('#erro-abertura', 'role'), 'alert');
      }
      await page.click('#x');
      assert.deepEqual(await chamadas(page, 'fechar_janela'), [{}]);

      await responder(page, 'instalar_launcher', null);
      await page.click('#instalar');
      await tique(page);
      for (const [resposta, texto] of [[erro('sistema'), ERRO_INSTALAR], [erro('em-uso'), 'O Lirno Launcher está aberto. Feche-o e tente de novo.']]) {
        await responder(page, 'concluir_instalacao', resposta);
        await page.click('#concluir');
        await tique(page);
        assert.equal(await page.textContent('#erro-concluida'), texto);
        assert.equal(await page.isDisabled('#x'), false);
      }
      assert.deepEqual(await chamadas(page, 'concluir_instalacao'), [{ atalho: true, abrir: true }, { atalho: true, abrir: true }]);
    });
  });

  it('desinstalar: caixa desmarcada, progresso da remoção, texto do fim conforme a caixa; falhas; cancelar', async () => {
    for (const [marcar, texto] of [
      [true, 'O aplicativo e os programas que ele instalou foram removidos deste computador.'],
      [false, 'O aplicativo foi removido deste computador. Os programas que ele instalou continuam aqui.'],
    ]) {
      await comPagina('/instalador.html', { respostas: { modo_janela: modo('desinstalar'), fechar_janela: null } }, async (page) => {
        await page.waitForFunction(() => !document.getElementById('t-desinstalar').hidden);
        assert.equal(await focado(page), 'desinstalar');
        assert.equal(await page.isChecked('#c-programas'), false);
        if (marcar) await page.click('#c-programas');
        await adiar(page, 'desinstalar_launcher');
        await page.click('#desinstalar');
        assert.deepEqual(await progresso(page), ['Desinstalando…', 'Removendo atalhos…', '0%', '0', '0%']);
        await emitir(page, 'etapa', { etapa: 'programas', pct: 40.7 });
        assert.deepEqual((await progresso(page)).slice(1, 3), ['Removendo os programas instalados…', '40%']);
        await emitir(page, 'etapa', { etapa: 'copiando', pct: 55 });
        assert.deepEqual((await progresso(page)).slice(1, 3), ['Removendo os programas instalados…', '55%']);
        await soltar(page, 'desinstalar_launcher', null);
        assert.deepEqual(await chamadas(page, 'desinstalar_launcher'), [{ removerProgramas: marcar }]);
        assert.deepEqual(await telaVisivel(page), ['t-removida']);
        assert.equal(await page.textContent('#removida-texto'), texto);
        assert.equal(await focado(page), 'fechar');
        await page.click('#fechar');
        assert.deepEqual(await chamadas(page, 'fechar_janela'), [{}]);
      });
    }
    await comPagina('/instalador.html', { respostas: { modo_janela: modo('desinstalar'), fechar_janela: erro('sistema') } }, async (page) => {
      await page.waitForFunction(() => !document.getElementById('t-desinstalar').hidden);
      for (const [resposta, texto] of [
        [erro(), ERRO_REMOVER],
        [erro('programas-abertos'), 'Há programas da Lirno abertos. Feche-os e tente de novo.'],
        [erro('em-uso'), 'Há arquivos em uso. Feche o Lirno Launcher e tente de novo.'],
        [erro('lista-invalida'), ERRO_REMOVER],
      ]) {
        await responder(page, 'desinstalar_launcher', resposta);
        await page.click('#desinstalar');
        await tique(page);
        assert.deepEqual(await telaVisivel(page), ['t-desinstalar']);
        assert.equal(await page.textContent('#erro-desinstalar'), texto, JSON.stringify(resposta));
      }
      await page.click('#cancelar');
      await tique(page);
      assert.deepEqual(await chamadas(page, 'fechar_janela'), [{}]);
    });
  });

  const TELAS = [
    ['abertura', 't-abertura', null],
    ['opcoes', 't-abertura', null],
    ['instalando', 't-progresso', ['Instalando…', 'Criando atalhos…', '60%', '60', '60%']],
    ['concluida', 't-concluida', null],
    ['desinstalar', 't-desinstalar', null],
    ['removendo', 't-progresso', ['Desinstalando…', 'Removendo arquivos…', '60%', '60', '60%']],
    ['removida', 't-removida', 'O aplicativo foi removido deste computador. Os programas que ele instalou continuam aqui.'],
    ['removida-com', 't-removida', 'O aplicativo e os programas que ele instalou foram removidos deste computador.'],
  ];

  it('telas fixas: cada uma sem comando nenhum; outro nome é a tela normal do fluxo', async () => {
    for (const [tela, id, extra] of TELAS) {
      // The mode is the other flow's wherever that shows that the fixed screen wins.
      const m = ['desinstalar', 'removendo', 'removida', 'removida-com'].includes(tela) ? 'instalar' : 'desinstalar';
      await comPagina('/instalador.html', { respostas: { modo_janela: modo(m, tela) } }, async (page) => {
        await page.waitForFunction(() => Array.from(document.querySelectorAll('.tela')).some((t) => !t.hidden));
        assert.deepEqual(await telaVisivel(page), [id], tela);
        assert.deepEqual(await chamadas(page), ['modo_janela', 'plugin:event|listen'], tela);
        assert.equal(await page.isVisible('#opcoes'), tela === 'opcoes');
        if (Array.isArray(extra)) assert.deepEqual(await progresso(page), extra, tela);
        if (typeof extra === 'string') assert.equal(await page.textContent('#removida-texto'), extra);
      });
    }
    // The progress screens set the flow that reads the events.
    await comPagina('/instalador.html', { respostas: { modo_janela: modo('instalar', 'removendo') } }, async (page) => {
      await page.waitForFunction(() => !document.getElementById('t-progresso').hidden);
      await emitir(page, 'etapa', { etapa: 'programas', pct: 70 });
      assert.deepEqual((await progresso(page)).slice(1, 3), ['Removendo os programas instalados…', '70%']);
    });
    for (const [m, tela, id] of [['instalar', 'xyz', 't-abertura'], ['desinstalar', '', 't-desinstalar'], ['normal', null, 't-abertura']]) {
      await comPagina('/instalador.html', { respostas: { modo_janela: modo(m, tela) } }, async (page) => {
        await page.waitForFunction(() => Array.from(document.querySelectorAll('.tela')).some((t) => !t.hidden));
        assert.deepEqual(await telaVisivel(page), [id], `${m} ${tela}`);
      });
    }
  });

  it('modo_janela falhando deixa a janela vazia', async () => {
    await comPagina('/instalador.html', { respostas: { modo_janela: erro('sistema') } }, async (page) => {
      await tique(page);
      assert.deepEqual(await telaVisivel(page), []);
    });
  });

  it('arrastar pelas áreas vazias só; menu de contexto suprimido', async () => {
    await comPagina('/instalador.html', { respostas: { modo_janela: modo('instalar', 'opcoes'), arrastar_janela: erro('sistema') } }, async (page) => {
      await page.waitForFunction(() => !document.getElementById('t-abertura').hidden);
      await esquecerChamadas(page);
      for (const [alvo, botao, arrasta] of [
        ['#t-abertura h1', 'left', true],
        ['#t-abertura .icone', 'left', true],
        ['#t-abertura', 'left', true],
        ['#t-abertura h1', 'right', false],
        ['#instalar', 'left', false],
        ['#opcoes-b', 'left', false],
        ['#op-pasta', 'left', false],
        ['#opcoes label[for="op-menu"]', 'left', false],
        ['#opcoes', 'left', false],
      ]) {
        await esquecerChamadas(page);
        const caixa = await page.locator(alvo).boundingBox();
        await page.mouse.move(caixa.x + 3, caixa.y + 3);
        await page.mouse.down({ button: botao });
        // Released elsewhere: a press, not a click on a button.
        await page.mouse.move(2, 2);
        await page.mouse.up({ button: botao });
        await tique(page);
        assert.deepEqual(await chamadas(page, 'arrastar_janela'), arrasta ? [{}] : [], alvo + ' ' + botao);
      }
      await page.evaluate(() => { document.getElementById('t-desinstalar').hidden = false; });
      await esquecerChamadas(page);
      await page.locator('#t-desinstalar .caixa').click({ position: { x: 60, y: 8 } });
      assert.deepEqual(await chamadas(page, 'arrastar_janela'), []);
      assert.equal(await page.evaluate(() => {
        const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        document.querySelector('h1').dispatchEvent(e);
        return e.defaultPrevented;
      }), true);
    });
  });

  it('capturas de tela de cada tela, clara e escura', async () => {
    const pasta = pastaDeArtefatos();
    for (const esquema of ['light', 'dark']) {
      for (const [tela] of TELAS) {
        if (esquema === 'dark' && !['abertura', 'instalando', 'concluida'].includes(tela)) continue;
        await comPagina('/instalador.html', { esquema, tamanho: { width: 760, height: 560 },
          respostas: { modo_janela: modo('instalar', tela) } }, async (page) => {
          await page.waitForFunction(() => Array.from(document.querySelectorAll('.tela')).some((t) => !t.hidden));
          await page.evaluate(() => document.fonts.ready);
          await page.screenshot({ path: join(pasta, `instalador-${tela}-${esquema === 'light' ? 'claro' : 'escuro'}.png`),
            animations: 'disabled' });
        });
      }
    }
    await comPagina('/instalador.html', { tamanho: { width: 760, height: 560 },
      respostas: { modo_janela: modo('instalar'), instalar_launcher: erro('em-uso') } }, async (page) => {
      await page.waitForFunction(() => !document.getElementById('t-abertura').hidden);
      await page.click('#instalar');
      await tique(page);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(pasta, 'instalador-abertura-erro-claro.png'), animations: 'disabled' });
    });
  });
});
