// Page tests of the UI kit's controls on its test page: dropdowns, actions menu, tabs, the
// grid/list switch, the sortable table, draggable rows and the settings panel.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { dialogos, eventos, focado, usarPaginaDoKit } from './kit_comum.mjs';

const comKit = usarPaginaDoKit();

describe('lista suspensa', () => {
  it('busca aparece a partir de 13 opções; busca false e true mandam', async () => {
    await comKit({}, async (page) => {
      await page.click('[aria-label="Fruta: Abacate"]');
      const q = page.locator('.ln-menu-q');
      assert.equal(await q.count(), 1);
      assert.deepEqual(await q.evaluate((e) => [e.getAttribute('role'), e.getAttribute('aria-label'),
        e.placeholder, e.autocomplete, document.activeElement === e]),
      ['searchbox', 'Filtrar opções', 'Filtrar…', 'off', true]);
      assert.equal(await page.locator('.ln-menu .ln-opt').count(), 13);
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.ln-menu').count(), 0);
      assert.equal(await focado(page), 'Fruta: Abacate');

      await page.click('[aria-label="Fruta curta: Caju"]');
      assert.equal(await page.locator('.ln-menu').count(), 1);
      assert.equal(await page.locator('.ln-menu-q').count(), 0);
      await page.keyboard.press('Escape');
      // Space and Enter open a closed list too, and a click on the button closes it.
      for (const tecla of ['Space', 'Enter']) {
        await page.keyboard.press(tecla);
        assert.equal(await page.locator('.ln-menu').count(), 1, tecla);
        await page.click('[aria-label="Fruta curta: Caju"]');
        assert.equal(await page.locator('.ln-menu').count(), 0, tecla);
      }

      const contagens = await page.evaluate(() => {
        const r = [];
        for (const [n, busca] of [[13, false], [2, true], [13, undefined], [12, undefined]]) {
          const d = LnUI.dropdown({ opcoes: Array.from({ length: n }, (_, i) => 'Op ' + i), busca });
          document.body.appendChild(d.el);
          d.abrir();
          r.push(document.querySelectorAll('.ln-menu-q').length);
          d.fechar(false);
          d.el.remove();
        }
        return r;
      });
      assert.deepEqual(contagens, [0, 1, 1, 0]);
    });
  });

  it('filtrar até nada mostra "Nada encontrado" e Enter não escolhe; teclas escolhem', async () => {
    await comKit({}, async (page) => {
      await page.click('[aria-label="Fruta: Abacate"]');
      await page.keyboard.type('zzz');
      const itens = page.locator('.ln-menu .ln-opt');
      assert.equal(await itens.count(), 1);
      assert.equal(await itens.first().textContent(), 'Nada encontrado');
      assert.equal(await itens.first().getAttribute('class'), 'ln-opt ln-no');
      assert.equal(await itens.first().getAttribute('aria-disabled'), 'true');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => window.kit.dd13.valor), 'Abacate');
      await page.fill('.ln-menu-q', ' BAN ');
      assert.deepEqual(await itens.allTextContents(), ['Banana', 'Banana-da-terra']);
      await page.keyboard.press('ArrowDown');
      const ativo = await page.locator('.ln-opt.ln-at').getAttribute('id');
      assert.equal(await page.locator('.ln-menu-q').getAttribute('aria-activedescendant'), ativo);
      await page.keyboard.press('Enter');
      assert.equal(await page.locator('.ln-menu').count(), 0);
      assert.equal(await page.evaluate(() => window.kit.dd13.valor), 'Banana-da-terra');
      assert.equal(await focado(page), 'Fruta: Banana-da-terra');
      assert.deepEqual(await eventos(page), ['fruta:Banana-da-terra']);

      // Without a search field: Home, End, PageDown, Space.
      await page.focus('[aria-label="Fruta curta: Caju"]');
      await page.keyboard.press('ArrowDown');
      assert.equal(await page.locator('.ln-opt.ln-at').textContent(), 'Caju');
      await page.keyboard.press('End');
      assert.equal(await page.locator('.ln-opt.ln-at').textContent(), 'Banana-da-terra');
      await page.keyboard.press('Home');
      await page.keyboard.press('PageDown');
      assert.equal(await page.locator('.ln-opt.ln-at').textContent(), 'Kiwi');
      await page.keyboard.press('Space');
      assert.equal(await page.evaluate(() => window.kit.dd12.valor), 'Kiwi');
    });
  });

  it('digitação rápida: a mesma letra avança, duas letras em 600 ms buscam juntas', async () => {
    await comKit({ relogio: true }, async (page) => {
      await page.focus('[aria-label="Fruta: Abacate"]');
      const valor = () => page.evaluate(() => window.kit.dd13.valor);
      await page.keyboard.press('b');
      assert.equal(await valor(), 'Banana');
      await page.clock.runFor(700);
      await page.keyboard.press('b');
      assert.equal(await valor(), 'Banana-da-terra');
      await page.keyboard.press('b');
      assert.equal(await valor(), 'Banana');
      await page.clock.runFor(700);
      // "a" alone moves on to the next "a" (Acerola); "ab" typed together seeks from there.
      await page.keyboard.press('a');
      assert.equal(await valor(), 'Acerola');
      await page.keyboard.press('b');
      assert.equal(await valor(), 'Abacate');
      await page.clock.runFor(700);
      await page.keyboard.press('x');
      assert.equal(await valor(), 'Abacate');
      assert.deepEqual(await eventos(page), ['fruta:Banana', 'fruta:Banana-da-terra', 'fruta:Banana',
        'fruta:Acerola', 'fruta:Abacate']);
      assert.equal(await page.locator('.ln-menu').count(), 0);
    });
  });

  it('Esc numa lista dentro de um diálogo fecha só a lista; o segundo Esc fecha o diálogo', async () => {
    await comKit({}, async (page) => {
      await page.click('#cfg');
      await page.click('[aria-label="Tema: Seguir o sistema"]');
      assert.equal(await page.locator('.ln-menu').count(), 1);
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('.ln-menu').count(), 0);
      assert.equal(await dialogos(page), 1);
      await page.keyboard.press('Escape');
      assert.equal(await dialogos(page), 0);
    });
  });

  it('abrir o menu de ações fecha a lista aberta; menu por teclado', async () => {
    await comKit({ relogio: true }, async (page) => {
      await page.click('[aria-label="Fruta curta: Caju"]');
      assert.equal(await page.locator('.ln-menu').count(), 1);
      await page.click('button[aria-label="Mais ações"]');
      assert.equal(await page.locator('.ln-menu').count(), 1);
      assert.equal(await page.locator('.ln-menu.ln-acoes').count(), 1);
      assert.equal(await page.locator('button[aria-label="Mais ações"]').getAttribute('aria-expanded'), 'true');
      assert.equal(await focado(page), 'Abrir pasta');
      const foco = [];
      for (const tecla of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'End', 'Home', 'ArrowUp', 'd', 'r', '', 'r']) {
        // An empty entry lets the type-ahead buffer run out.
        if (tecla) await page.keyboard.press(tecla);
        else await page.clock.runFor(700);
        foco.push(await focado(page));
      }
      // "dr" typed together matches nothing; "r" alone, later, moves to Reparar.
      assert.deepEqual(foco, ['Reparar', 'Ver site', 'Desinstalar', 'Abrir pasta', 'Desinstalar',
        'Abrir pasta', 'Desinstalar', 'Desinstalar', 'Desinstalar', 'Desinstalar', 'Reparar']);
      // A disabled item does nothing.
      await page.keyboard.press('ArrowDown');
      assert.equal(await focado(page), 'Ver site');
      assert.equal(await page.locator('.ln-mi[aria-disabled="true"]').getAttribute('title'), 'Sem site');
      await page.keyboard.press('Enter');
      assert.equal(await page.locator('.ln-menu').count(), 1);
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('Enter');
      assert.equal(await page.locator('.ln-menu').count(), 0);
      assert.equal(await focado(page), 'Mais ações');
      assert.deepEqual(await eventos(page), ['menu:reparar']);
      await page.keyboard.press('ArrowUp');
      assert.equal(await focado(page), 'Desinstalar');
      await page.mouse.click(5, 300);
      assert.equal(await page.locator('.ln-menu').count(), 0);
    });
  });

  it('lista que passaria do fundo abre acima só se couber', async () => {
    await comKit({ tamanho: { width: 800, height: 400 } }, async (page) => {
      const posicoes = await page.evaluate(() => {
        const r = [];
        for (const topo of [330, 120]) {
          const d = LnUI.dropdown({ opcoes: ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'] });
          d.el.classList.add('ln-auto');
          document.body.appendChild(d.el);
          d.el.style.position = 'fixed';
          d.el.style.left = '20px';
          d.el.style.top = topo + 'px';
          d.abrir();
          const botao = d.el.getBoundingClientRect();
          const lista = document.querySelector('.ln-menu').getBoundingClientRect();
          r.push([Math.round(lista.bottom) === Math.round(botao.top - 4), Math.round(lista.top) === Math.round(botao.bottom + 4)]);
          d.fechar(false);
          d.el.remove();
        }
        return r;
      });
      // Near the bottom with room above: above. Higher up, too long for either side: below.
      assert.deepEqual(posicoes, [[true, false], [false, true]]);
    });
  });
});

describe('abas, visão e tabela', () => {
  it('contagens "1.234", teclas e mudança só quando muda', async () => {
    await comKit({}, async (page) => {
      assert.equal(await page.locator('#ln-tab-todos .ln-n').textContent(), '1.234');
      assert.equal(await page.locator('#ln-tab-nao .ln-n').count(), 0);
      await page.evaluate(() => window.kit.abas.definirContagem('nao', 1234567));
      assert.equal(await page.locator('#ln-tab-nao .ln-n').textContent(), '1.234.567');
      assert.deepEqual(await page.locator('.ln-tab').evaluateAll((t) => t.map((b) => [b.getAttribute('aria-selected'), b.tabIndex])),
        [['true', 0], ['false', -1], ['false', -1], ['false', -1]]);
      await page.focus('#ln-tab-todos');
      await page.keyboard.press('ArrowLeft');
      assert.equal(await focado(page), 'ln-tab-nao');
      await page.keyboard.press('Home');
      await page.keyboard.press('ArrowRight');
      await page.click('#ln-tab-instalados');
      await page.evaluate(() => { window.kit.abas.ativa = 'zzz'; });
      assert.equal(await page.evaluate(() => window.kit.abas.ativa), 'instalados');
      assert.deepEqual(await eventos(page), ['aba:nao', 'aba:todos', 'aba:instalados']);

      await page.click('[aria-label="Em lista"]');
      await page.click('[aria-label="Em lista"]');
      assert.equal(await page.locator('[aria-label="Em lista"]').getAttribute('aria-pressed'), 'true');
      assert.equal(await page.locator('[aria-label="Em grade"]').getAttribute('aria-pressed'), 'false');
      await page.evaluate(() => { window.kit.visao.valor = 'qualquer'; });
      assert.equal(await page.evaluate(() => window.kit.visao.valor), 'grade');
      assert.deepEqual(await eventos(page), ['visao:lista']);
    });
  });

  it('ordenar pela mesma coluna duas vezes: ascendente, depois descendente', async () => {
    await comKit({}, async (page) => {
      const ordens = () => page.locator('th[data-ordem]').evaluateAll((ths) => ths.map((t) => t.getAttribute('aria-sort')));
      assert.deepEqual(await ordens(), ['none', 'none', 'none']);
      assert.equal(await page.locator('th[data-ordem="nome"] .ln-th-b').textContent(), 'Nome');
      await page.click('th[data-ordem="nome"] button');
      assert.deepEqual(await ordens(), ['ascending', 'none', 'none']);
      await page.click('th[data-ordem="nome"] button');
      assert.deepEqual(await ordens(), ['descending', 'none', 'none']);
      await page.click('th[data-ordem="versao"] button');
      assert.deepEqual(await ordens(), ['none', 'none', 'ascending']);
      await page.evaluate(() => window.kit.tabela.ordenar('estado', 'desc'));
      assert.deepEqual(await ordens(), ['none', 'descending', 'none']);
      assert.deepEqual(await eventos(page), ['ordenar:nome:asc', 'ordenar:nome:desc', 'ordenar:versao:asc']);
    });
  });

  it('linhas: clique abre e seleciona, botões dentro não; setas e Enter', async () => {
    await comKit({}, async (page) => {
      await page.click('tr[data-id="lntarso"] td >> nth=0');
      await page.click('tr[data-id="lnquadro"] button');
      assert.deepEqual(await page.locator('tbody#tabela-corpo tr').evaluateAll((rs) => rs.map((r) => r.getAttribute('aria-selected'))),
        ['true', null, null, null]);
      await page.focus('tr[data-id="lntarso"]');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press(' ');
      assert.deepEqual(await eventos(page), ['abrir:lntarso', 'botao:lnquadro', 'abrir:lnselo', 'abrir:lnrumo']);
    });
  });
});

describe('linhas arrastáveis', () => {
  const ordem = (page) => page.locator('#ordem-corpo tr').evaluateAll((rs) => rs.map((r) => r.dataset.id).join(''));
  const anuncio = (page) => page.evaluate(() => document.querySelector('.ln-sr').textContent);

  it('alças, posição fixa recusada, gravação recusada restaura a ordem exata', async () => {
    await comKit({}, async (page) => {
      assert.deepEqual(await page.locator('.ln-alca').evaluateAll((hs) => hs.map((h) => [h.getAttribute('aria-label'), h.title])), [
        ['Mover linha 1 de 4 (Itens)', 'Posição fixa'],
        ['Mover linha 2 de 4 (Itens)', 'Arrastar, ou Alt + ↑ / ↓'],
        ['Mover linha 3 de 4 (Itens)', 'Arrastar, ou Alt + ↑ / ↓'],
        ['Mover linha 4 de 4 (Itens)', 'Arrastar, ou Alt + ↑ / ↓'],
      ]);
      assert.equal(await page.evaluate(() => window.kit.ordenavel.mover('c', 1)), false);
      assert.equal(await anuncio(page), 'Posição fixa: a linha não pode ir para lá.');
      await page.focus('tr[data-id="b"] .ln-alca');
      await page.keyboard.press('Alt+ArrowUp');
      assert.equal(await anuncio(page), 'Posição fixa: a linha não pode ir para lá.');
      await page.focus('tr[data-id="d"] .ln-alca');
      await page.keyboard.press('Alt+ArrowDown');
      assert.equal(await anuncio(page), 'A linha já está na última posição.');
      await page.keyboard.press('Alt+ArrowLeft');
      assert.equal(await anuncio(page), 'Para mover esta linha, use Alt + ↑ ou ↓.');
      await page.focus('tr[data-id="a"] .ln-alca');
      await page.keyboard.press('Alt+ArrowDown');
      assert.equal(await anuncio(page), 'Posição fixa: esta linha não se move.');

      const recusado = await page.evaluate(async () => {
        let rejeitar;
        window.kit.salvar = () => new Promise((_, r) => { rejeitar = r; });
        const movido = window.kit.ordenavel.mover('d', 2);
        const durante = [Array.from(document.querySelectorAll('#ordem-corpo tr')).map((r) => r.dataset.id).join(''),
          document.querySelector('.ln-salvando-t').textContent, window.kit.ordenavel.ocupado];
        const segundo = await window.kit.ordenavel.mover('b', 4);
        const aviso = document.querySelector('.ln-sr').textContent;
        rejeitar(new Error('falhou'));
        return [durante, segundo, aviso, await movido];
      });
      assert.deepEqual(recusado, [['adbc', 'Salvando…', true], false,
        'Salvando a ordem: aguarde para mover de novo.', false]);
      assert.equal(await ordem(page), 'abcd');
      assert.equal(await anuncio(page), 'Não foi possível salvar. A ordem anterior foi restaurada.');
      assert.equal(await page.locator('.ln-toast-t').textContent(), 'Não foi possível salvar a ordem. A ordem anterior foi restaurada.');
      assert.equal(await page.locator('.ln-salvando, .ln-salvando-t, [aria-busy]').count(), 0);
      assert.equal(await focado(page), 'Mover linha 4 de 4 (Itens)');
    });
  });

  it('mover com sucesso, com a ordem que a gravação devolve', async () => {
    await comKit({}, async (page) => {
      await page.evaluate(() => { window.kit.salvar = () => Promise.resolve(['a', 'c', 'd', 'b']); });
      await page.focus('tr[data-id="c"] .ln-alca');
      await page.keyboard.press('Alt+ArrowUp');
      await page.waitForFunction(() => !window.kit.ordenavel.ocupado);
      assert.equal(await ordem(page), 'acdb');
      assert.equal(await anuncio(page), 'Linha movida para a posição 2 de 4.');
      assert.equal(await focado(page), 'Mover linha 2 de 4 (Itens)');
      assert.deepEqual(await eventos(page), ['mover:c:2']);
    });
  });

  it('arrastar: 3 px não começam; arrastar até uma linha move; Esc cancela', async () => {
    await comKit({}, async (page) => {
      await page.locator('#ordem').scrollIntoViewIfNeeded();
      const alca = await page.locator('tr[data-id="d"] .ln-alca').boundingBox();
      const x = alca.x + alca.width / 2;
      const y = alca.y + alca.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + 1, y + 2);
      assert.equal(await page.locator('.ln-arrastando').count(), 0);
      await page.mouse.up();
      assert.deepEqual(await eventos(page), []);

      const alvo = await page.locator('tr[data-id="b"]').boundingBox();
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x, alvo.y + alvo.height / 2, { steps: 5 });
      assert.equal(await page.locator('tr.ln-arrastando').getAttribute('data-id'), 'd');
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('ln-arrastando-corpo')), true);
      const guia = await page.locator('.ln-guia').boundingBox();
      assert.equal(Math.round(guia.y), Math.round(alvo.y - 1));
      await page.mouse.up();
      await page.waitForFunction(() => !window.kit.ordenavel.ocupado);
      assert.equal(await ordem(page), 'adbc');
      assert.equal(await page.locator('.ln-guia').count(), 0);

      const c = await page.locator('tr[data-id="c"] .ln-alca').boundingBox();
      await page.mouse.move(c.x + 5, c.y + 5);
      await page.mouse.down();
      await page.mouse.move(c.x + 5, alvo.y - 40, { steps: 5 });
      await page.keyboard.press('Escape');
      await page.mouse.up();
      assert.equal(await ordem(page), 'adbc');
      assert.equal(await page.locator('.ln-arrastando, .ln-guia').count(), 0);
      assert.deepEqual(await eventos(page), ['mover:d:2']);
    });
  });
});

describe('painel de configurações', () => {
  it('só "Aparência" sem geral, atalhos e sobre; "Seguir o sistema" tira o atributo e guarda "auto"', async () => {
    await comKit({ armazem: { 'ln.tema': 'escuro' } }, async (page) => {
      await page.click('#cfg');
      assert.equal(await page.locator('.ln-dlg h2').textContent(), 'Configurações');
      assert.deepEqual(await page.locator('.ln-cfg h3').allTextContents(), ['Aparência']);
      assert.deepEqual(await page.locator('.ln-cfg .ln-it-l').allTextContents(), ['Tema', 'Janelas']);
      assert.deepEqual(await page.locator('.ln-dlg-ft button').allTextContents(), ['Fechar']);
      await page.click('[aria-label="Tema: Escuro"]');
      assert.deepEqual(await page.locator('.ln-menu .ln-opt').allTextContents(), ['Seguir o sistema', 'Claro', 'Escuro']);
      await page.click('.ln-menu >> text=Seguir o sistema');
      assert.deepEqual(await page.evaluate(() => [document.documentElement.getAttribute('data-theme'),
        localStorage.getItem('ln.tema')]), [null, 'auto']);
      await page.click('[aria-label="Janelas: Centralizadas"]');
      await page.click('.ln-menu >> text=Painel lateral');
      assert.deepEqual(await page.evaluate(() => [document.documentElement.getAttribute('data-ln-janelas'),
        localStorage.getItem('ln.janelas')]), ['painel', 'painel']);
      await page.click('text=Fechar');
      assert.equal(await dialogos(page), 0);
    });
  });

  it('geral, atalhos e sobre; "Verificar atualização" ocupado até a verificação terminar, mesmo falhando', async () => {
    await comKit({}, async (page) => {
      await page.evaluate(() => {
        window.verificacoes = [];
        LnUI.configuracoes({
          geral: [{ rotulo: 'Abrir com o sistema', valor: true, aoMudar: (v) => window.kit.eventos.push('auto:' + v) }],
          atalhos: [{ nome: 'Configurações', tecla: 'Ctrl+,' }, { nome: 'Ajuda', tecla: 'F1' }],
          sobre: {
            versao: '1.0.0',
            aoVerificar: () => new Promise((resolver, rejeitar) => window.verificacoes.push({ resolver, rejeitar })),
            aoAvisos: () => window.kit.eventos.push('avisos'),
          },
        });
      });
      assert.deepEqual(await page.locator('.ln-cfg h3').allTextContents(), ['Geral', 'Aparência', 'Atalhos', 'Sobre']);
      assert.equal(await page.locator('.ln-cfg hr').count(), 3);
      assert.deepEqual(await page.locator('.ln-cfg .ln-it-l').allTextContents(),
        ['Abrir com o sistema', 'Tema', 'Janelas', 'Configurações', 'Ajuda', 'Versão', 'Atualização', 'Licenças']);
      assert.deepEqual(await page.locator('.ln-cfg .ln-it-s').allTextContents(), ['Ctrl+,', 'F1', '1.0.0']);
      const sw = page.locator('.ln-sw.ln-sw-s');
      assert.equal(await sw.getAttribute('aria-checked'), 'true');
      await sw.click();
      assert.equal(await sw.getAttribute('aria-checked'), 'false');
      const verificar = page.locator('.ln-cfg .ln-btn >> nth=0');
      for (const desfecho of ['rejeitar', 'resolver']) {
        await verificar.click();
        assert.equal(await verificar.textContent(), 'Verificando…');
        await verificar.click({ force: true });
        assert.equal(await page.evaluate(() => window.verificacoes.length), 1);
        await page.evaluate((d) => window.verificacoes.pop()[d](new Error('sem rede')), desfecho);
        await page.waitForFunction(() => !document.querySelector('.ln-cfg .ln-busy'));
        assert.equal(await verificar.textContent(), 'Verificar atualização');
      }
      await page.click('text=Avisos de terceiros');
      assert.deepEqual(await eventos(page), ['auto:false', 'avisos']);
    });
  });
});
