// Page tests of the UI kit on its test page: dialogs, toasts, busy buttons, theme, shortcuts,
// dropdowns, tabs, actions menu, table, draggable rows, settings panel and the tokens; and the
// kit page's screenshots in light and dark (a test artefact under the build folder).
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { abrirNavegador, criarPaginas, iniciarServidor, pastaDeArtefatos } from './apoio.mjs';

let servidor;
let nav;
let abrir;

before(async () => {
  servidor = await iniciarServidor();
  nav = await abrirNavegador();
  abrir = criarPaginas(nav.navegador, servidor);
});

after(async () => {
  await nav.fechar();
  await servidor.fechar();
});

// Opens the kit page, runs the test's body, then fails on anything the page did wrong.
async function comKit(opcoes, corpo) {
  const p = await abrir('/_teste/kit.html', opcoes);
  try {
    await corpo(p.page, p);
    assert.deepEqual(await p.falhas(), []);
  } finally {
    await p.fechar();
  }
}

const eventos = (page) => page.evaluate(() => window.kit.eventos.splice(0));
const focado = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return a.id || a.getAttribute('aria-label') || a.textContent.trim();
});
const dialogos = (page) => page.locator('.ln-scrim').count();
const acao = (page, rotulo) => page.click(`.ln-scrim:last-child .ln-dlg-ft button:text-is("${rotulo}")`);

describe('diálogos', () => {
  it('dois diálogos: Esc fecha só o de cima e o foco volta a quem o abriu', async () => {
    await comKit({}, async (page) => {
      await page.evaluate(() => {
        const corpo = document.createElement('div');
        const outro = document.createElement('button');
        outro.id = 'outro';
        outro.textContent = 'Outro';
        const abre = document.createElement('button');
        abre.id = 'abre-segundo';
        abre.textContent = 'Mais';
        corpo.append(outro, abre);
        LnUI.dialogo({ titulo: 'Primeiro', corpo, aoFechar: () => window.kit.eventos.push('fechou:1') });
        abre.addEventListener('click', () => LnUI.dialogo({
          titulo: 'Segundo', corpo: 'Texto', acoes: [{ rotulo: 'OK' }],
          aoFechar: () => window.kit.eventos.push('fechou:2'),
        }));
      });
      assert.equal(await focado(page), 'outro');
      await page.click('#abre-segundo');
      assert.equal(await dialogos(page), 2);
      assert.deepEqual(await page.evaluate(() =>
        Array.from(document.querySelectorAll('.ln-scrim')).map((s) => s.inert)), [true, false]);
      assert.equal(await page.evaluate(() => document.getElementById('principal').inert), true);
      assert.equal(await focado(page), 'OK');
      await page.keyboard.press('Escape');
      assert.equal(await dialogos(page), 1);
      assert.equal(await focado(page), 'abre-segundo');
      assert.deepEqual(await eventos(page), ['fechou:2']);
      assert.equal(await page.evaluate(() => document.getElementById('principal').inert), true);

      // The opener left the document while the second dialog was open: the remaining dialog's
      // first focusable element (its close button) takes the focus.
      await page.click('#abre-segundo');
      await page.evaluate(() => document.getElementById('abre-segundo').remove());
      await page.keyboard.press('Escape');
      assert.equal(await focado(page), 'Fechar');
      await page.keyboard.press('Escape');
      assert.equal(await dialogos(page), 0);
      assert.deepEqual(await eventos(page), ['fechou:2', 'fechou:1']);
      assert.equal(await page.evaluate(() => document.getElementById('principal').inert), false);
    });
  });

  it('Tab circula dentro do diálogo e o fundo fica inalcançável', async () => {
    await comKit({}, async (page) => {
      await page.evaluate(() => {
        const corpo = document.createElement('div');
        const campo = document.createElement('input');
        campo.id = 'campo';
        corpo.append(campo);
        LnUI.dialogo({ titulo: 'Nome', corpo, acoes: [{ rotulo: 'Cancelar' }, { rotulo: 'Salvar', tipo: 'pri' }] });
      });
      assert.equal(await focado(page), 'campo');
      const ordem = [];
      for (let i = 0; i < 4; i += 1) {
        await page.keyboard.press('Tab');
        ordem.push(await focado(page));
      }
      assert.deepEqual(ordem, ['Cancelar', 'Salvar', 'Fechar', 'campo']);
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focado(page), 'Fechar');
      // Focus sent to the page behind comes back into the dialog.
      await page.evaluate(() => document.getElementById('btn-comum').focus());
      assert.equal(await focado(page), 'Fechar');
      assert.equal(await page.locator('.ln-dlg-x').getAttribute('data-tip'), 'Fechar · Esc');
    });
  });

  it('diálogo obrigatório: sem fechar, Esc e atalhos não agem, sai por uma ação', async () => {
    await comKit({}, async (page) => {
      await page.evaluate(() => LnUI.dialogo({
        titulo: 'Atualização necessária', corpo: 'Atualize para continuar.', obrigatorio: true,
        acoes: [{ rotulo: 'Entendi', tipo: 'pri' }],
      }));
      const dlg = page.locator('.ln-dlg');
      assert.equal(await dlg.getAttribute('role'), 'alertdialog');
      assert.equal(await dlg.getAttribute('data-obrigatorio'), '');
      assert.equal(await page.locator('.ln-dlg-x').count(), 0);
      assert.equal(await page.locator('.ln-dlg-hd.ln-sem-x').count(), 1);
      const descrito = await dlg.getAttribute('aria-describedby');
      assert.equal(await page.locator('.ln-dlg-body').getAttribute('id'), descrito);
      await page.keyboard.press('Escape');
      await page.keyboard.press('F1');
      await page.keyboard.press('Control+Comma');
      assert.equal(await dialogos(page), 1);
      assert.deepEqual(await eventos(page), []);
      await acao(page, 'Entendi');
      assert.equal(await dialogos(page), 0);
      await page.keyboard.press('F1');
      assert.deepEqual(await eventos(page), ['atalho:f1']);
    });
  });

  it('o que abriu saiu do documento: o foco vai para focoAoFechar', async () => {
    await comKit({}, async (page) => {
      await page.evaluate(() => {
        const b = document.createElement('button');
        b.id = 'temporario';
        b.textContent = 'Temporário';
        document.getElementById('principal').appendChild(b);
        b.focus();
        LnUI.dialogo({ titulo: 'T', corpo: 'x', focoAoFechar: '#btn-perigo' });
        b.remove();
      });
      await page.keyboard.press('Escape');
      assert.equal(await focado(page), 'btn-perigo');
    });
  });

  it('ações: false mantém aberto, promessa fecha ao resolver e não fecha se rejeitar', async () => {
    await comKit({}, async (page) => {
      await page.evaluate(() => {
        window.cont = { rejeitar: null, resolver: null };
        LnUI.dialogo({
          titulo: 'Ações', corpo: 'x',
          acoes: [
            { rotulo: 'Não', aoClicar: () => false },
            { rotulo: 'Falha', aoClicar: () => new Promise((_, r) => { window.cont.rejeitar = r; }) },
            { rotulo: 'Depois', aoClicar: () => new Promise((r) => { window.cont.resolver = r; }) },
          ],
        });
      });
      await acao(page, 'Não');
      assert.equal(await dialogos(page), 1);
      await acao(page, 'Falha');
      await page.evaluate(() => window.cont.rejeitar(new Error('x')));
      await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
      assert.equal(await dialogos(page), 1);
      await acao(page, 'Depois');
      assert.equal(await dialogos(page), 1);
      await page.evaluate(() => window.cont.resolver(undefined));
      await page.waitForFunction(() => !document.querySelector('.ln-scrim'));
    });
  });

  it('confirmar: Esc resolve false, o foco começa em Cancelar; OK resolve true', async () => {
    await comKit({}, async (page) => {
      const perigo = page.evaluate(() => LnUI.confirmar({ titulo: 'Desinstalar?', texto: 'Sem volta.', ok: 'Desinstalar', perigo: true }));
      await page.waitForSelector('.ln-dlg.ln-mini');
      assert.equal(await focado(page), 'Cancelar');
      assert.deepEqual(await page.locator('.ln-dlg-ft button').evaluateAll((bs) => bs.map((b) => [b.textContent, b.className])),
        [['Cancelar', 'ln-btn'], ['Desinstalar', 'ln-btn ln-danger']]);
      await page.keyboard.press('Escape');
      assert.equal(await perigo, false);

      const simples = page.evaluate(() => LnUI.confirmar({ texto: 'Continuar?' }));
      await page.waitForSelector('.ln-dlg.ln-mini');
      assert.equal(await page.locator('.ln-dlg-hd h2').textContent(), 'Confirmar');
      assert.equal(await focado(page), 'Cancelar');
      assert.equal(await page.locator('.ln-dlg-ft .ln-pri').textContent(), 'Confirmar');
      await page.click('.ln-dlg-ft .ln-pri');
      assert.equal(await simples, true);

      const fechado = page.evaluate(() => LnUI.confirmar({ texto: 'E agora?' }));
      await page.click('.ln-dlg-x');
      assert.equal(await fechado, false);
    });
  });

  it('texto não salvo: Esc pergunta antes de descartar', async () => {
    await comKit({}, async (page) => {
      await page.evaluate(() => {
        const campo = document.createElement('textarea');
        LnUI.dialogo({ titulo: 'Nota', corpo: campo, confirmarSaida: () => campo.value !== '' });
      });
      await page.keyboard.type('rascunho');
      await page.keyboard.press('Escape');
      assert.equal(await dialogos(page), 2);
      assert.equal(await page.locator('.ln-dlg.ln-mini h2').textContent(), 'Descartar o que foi digitado?');
      assert.equal(await page.locator('.ln-dlg.ln-mini .ln-dlg-body').textContent(),
        'Há texto digitado nesta janela que ainda não foi salvo.');
      assert.equal(await focado(page), 'Continuar editando');
      await page.keyboard.press('Enter');
      assert.equal(await dialogos(page), 1);
      await page.keyboard.press('Escape');
      await acao(page, 'Descartar');
      assert.equal(await dialogos(page), 0);
    });
  });

  it('painel lateral: diálogos comuns à direita, confirmação centralizada', async () => {
    await comKit({ armazem: { 'ln.janelas': 'painel' } }, async (page) => {
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-ln-janelas')), 'painel');
      await page.evaluate(() => LnUI.dialogo({ titulo: 'Detalhes', corpo: 'x' }));
      const caixa = await page.locator('.ln-dlg').boundingBox();
      assert.equal(Math.round(caixa.x + caixa.width), 1000);
      assert.equal(Math.round(caixa.height), 700);
      assert.equal(Math.round(caixa.width), 560);
      await page.evaluate(() => { LnUI.confirmar({ texto: 'Certo?' }); });
      const mini = await page.locator('.ln-dlg.ln-mini').boundingBox();
      assert.equal(Math.round(mini.x + mini.width / 2), 500);
      assert.equal(Math.round(mini.width), 400);
    });
  });
});

describe('retorno ao usuário', () => {
  it('toast: some após 5000 ms, o segundo substitui e reinicia, o de erro fica', async () => {
    await comKit({ relogio: true }, async (page) => {
      const toast = page.locator('.ln-toast');
      await page.evaluate(() => LnUI.toast('Instalado.', { tipo: 'ok' }));
      assert.equal(await toast.getAttribute('class'), 'ln-toast ln-ok');
      assert.equal(await toast.getAttribute('role'), 'status');
      assert.equal(await toast.getAttribute('aria-live'), 'polite');
      assert.equal(await page.locator('.ln-toast .ln-toast-x').getAttribute('aria-label'), 'Fechar aviso');
      await page.clock.runFor(4999);
      assert.equal(await toast.isVisible(), true);
      await page.evaluate(() => LnUI.toast('Outro aviso.'));
      assert.equal(await page.locator('.ln-toast-t').textContent(), 'Outro aviso.');
      assert.equal(await toast.getAttribute('class'), 'ln-toast');
      await page.clock.runFor(4999);
      assert.equal(await toast.isVisible(), true);
      await page.clock.runFor(1);
      assert.equal(await toast.isVisible(), false);

      await page.evaluate(() => LnUI.toast('Falhou.', { tipo: 'erro' }));
      assert.equal(await toast.getAttribute('aria-live'), 'assertive');
      assert.equal(await toast.getAttribute('class'), 'ln-toast ln-bad');
      await page.clock.runFor(600000);
      assert.equal(await toast.isVisible(), true);
      await page.click('.ln-toast-x');
      assert.equal(await toast.isVisible(), false);

      await page.evaluate(() => LnUI.toast('<b>sem marcação</b>', {
        ms: 100, acao: { rotulo: 'Desfazer', aoClicar: () => window.kit.eventos.push('desfazer') },
      }));
      assert.equal(await page.locator('.ln-toast b').count(), 0);
      await page.click('text=Desfazer');
      assert.equal(await toast.isVisible(), false);
      assert.deepEqual(await eventos(page), ['desfazer']);
    });
  });

  it('botão ocupado engole clique e Enter e volta ao conteúdo exato', async () => {
    await comKit({}, async (page) => {
      const antes = await page.locator('#btn-pri').innerHTML();
      await page.evaluate(() => {
        const b = document.getElementById('btn-pri');
        b.addEventListener('click', () => window.kit.eventos.push('clique:pri'));
        LnUI.ocupado(b, true, 'Salvando…');
        LnUI.ocupado(b, true, 'Outro');
      });
      const b = page.locator('#btn-pri');
      assert.equal(await b.textContent(), 'Salvando…');
      assert.equal(await b.getAttribute('aria-busy'), 'true');
      assert.equal(await b.getAttribute('aria-disabled'), 'true');
      await b.focus();
      await page.keyboard.press('Enter');
      await page.keyboard.press('Space');
      await page.evaluate(() => document.getElementById('btn-pri').click());
      await b.click({ force: true });
      assert.deepEqual(await eventos(page), []);

      await page.evaluate(() => {
        const o = document.getElementById('btn-ocupado');
        LnUI.ocupado(o, true);
        o.appendChild(document.createElement('i')).id = 'dentro';
        document.getElementById('dentro').click();
      });
      assert.deepEqual(await eventos(page), []);

      await page.evaluate(() => {
        LnUI.ocupado(document.getElementById('btn-pri'), false);
        LnUI.ocupado(document.getElementById('btn-pri'), false);
      });
      assert.equal(await b.innerHTML(), antes);
      assert.equal(await b.getAttribute('aria-busy'), null);
      assert.equal(await b.getAttribute('class'), 'ln-btn ln-pri');
      await b.click();
      await page.keyboard.press('Enter');
      assert.deepEqual(await eventos(page), ['clique:pri', 'clique:pri']);
    });
  });

  it('barra de ocupado parada com movimento reduzido', async () => {
    for (const movimento of ['no-preference', 'reduce']) {
      await comKit({ movimento }, async (page) => {
        const barra = await page.evaluate(() => {
          const b = document.getElementById('btn-comum');
          LnUI.ocupado(b, true);
          const s = getComputedStyle(b, '::after');
          return [s.animationName, Math.round(parseFloat(s.width) / b.clientWidth * 10) / 10];
        });
        assert.deepEqual(barra, movimento === 'reduce' ? ['none', 1] : ['ln-ocupado', 0.4]);
      });
    }
  });

  it('faixa: tipos, ações, fechar; anúncio repetido', async () => {
    await comKit({}, async (page) => {
      const faixa = page.locator('.ln-band');
      assert.equal(await faixa.getAttribute('class'), 'ln-band ln-warn');
      assert.equal(await faixa.getAttribute('role'), 'status');
      assert.equal(await page.evaluate(() => document.getElementById('principal').firstElementChild.className), 'ln-band ln-warn');
      await page.click('text=Verificar de novo');
      await page.evaluate(() => window.kit.faixa.definir({ tipo: 'erro', texto: 'Sem internet.', acoes: [] }));
      assert.equal(await faixa.getAttribute('class'), 'ln-band ln-bad');
      assert.equal(await faixa.getAttribute('role'), 'alert');
      assert.equal(await page.locator('.ln-band-t').textContent(), 'Sem internet.');
      assert.equal(await page.locator('.ln-band-b').count(), 0);
      await page.evaluate(() => window.kit.faixa.definir({ tipo: 'info', aoFechar: () => window.kit.eventos.push('faixa:fechou') }));
      assert.equal(await faixa.getAttribute('class'), 'ln-band');
      await page.click('.ln-band .ln-ib');
      assert.equal(await faixa.isVisible(), false);
      assert.deepEqual(await eventos(page), ['faixa:verificar', 'faixa:fechou']);

      const ditos = await page.evaluate(() => {
        const vistos = [];
        LnUI.anuncia('Pronto.');
        const regiao = document.querySelector('.ln-sr');
        new MutationObserver(() => vistos.push(regiao.textContent)).observe(regiao, { childList: true });
        LnUI.anuncia('Pronto.');
        return new Promise((r) => setTimeout(() => r([regiao.getAttribute('aria-live'), regiao.textContent, vistos.length]), 0));
      });
      assert.deepEqual(ditos, ['polite', 'Pronto.', 1]);
    });
  });
});

describe('tema e atalhos', () => {
  it('"ln.tema" desconhecido lê "auto"; no sistema escuro o interruptor marca e o clique guarda "claro"', async () => {
    await comKit({ esquema: 'dark', armazem: { 'ln.tema': 'x' } }, async (page) => {
      assert.deepEqual(await page.evaluate(() => [LnUI.tema.modo(), LnUI.tema.efetivo(),
        document.documentElement.getAttribute('data-theme')]), ['auto', 'escuro', null]);
      const sw = page.locator('.ln-ft .ln-sw');
      assert.equal(await sw.getAttribute('role'), 'switch');
      assert.equal(await sw.getAttribute('aria-label'), 'Tema escuro');
      assert.equal(await sw.getAttribute('aria-checked'), 'true');
      await sw.click();
      assert.deepEqual(await page.evaluate(() => [localStorage.getItem('ln.tema'),
        document.documentElement.getAttribute('data-theme')]), ['claro', 'light']);
      assert.equal(await sw.getAttribute('aria-checked'), 'false');
      // The stored choice is applied at the next start.
      await page.reload();
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'light');
    });
  });

  it('tema guardado "escuro" num sistema claro; a troca do sistema atualiza o interruptor', async () => {
    await comKit({ armazem: { 'ln.tema': 'escuro' } }, async (page) => {
      assert.equal(await page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'dark');
      await page.evaluate(() => LnUI.tema.definir('auto'));
      assert.equal(await page.evaluate(() => localStorage.getItem('ln.tema')), 'auto');
      const sw = page.locator('.ln-ft .ln-sw');
      assert.equal(await sw.getAttribute('aria-checked'), 'false');
      await page.emulateMedia({ colorScheme: 'dark' });
      await page.waitForFunction(() => document.querySelector('.ln-ft .ln-sw').getAttribute('aria-checked') === 'true');
    });
  });

  it('um token no claro e no escuro', async () => {
    const token = (page) => page.evaluate(() => [
      getComputedStyle(document.documentElement).getPropertyValue('--ln-bg').trim(),
      getComputedStyle(document.body).backgroundColor]);
    await comKit({ esquema: 'dark' }, async (page) => {
      assert.deepEqual(await token(page), ['#0f1513', 'rgb(15, 21, 19)']);
      await page.evaluate(() => LnUI.tema.definir('claro', false));
      assert.deepEqual(await token(page), ['#f3f5f3', 'rgb(243, 245, 243)']);
      assert.equal(await page.evaluate(() => localStorage.getItem('ln.tema')), null);
    });
    await comKit({ esquema: 'light' }, async (page) => {
      assert.deepEqual(await token(page), ['#f3f5f3', 'rgb(243, 245, 243)']);
      await page.evaluate(() => LnUI.tema.definir('escuro'));
      assert.deepEqual(await token(page), ['#0f1513', 'rgb(15, 21, 19)']);
      // The accent has no dark value of its own.
      assert.equal(await page.evaluate(() =>
        getComputedStyle(document.documentElement).getPropertyValue('--ln-acc').trim()), '#14305f');
    });
  });

  it('"Ctrl+," com Ctrl ou Meta; "F1" só sem modificadores; dicas com atalho', async () => {
    await comKit({}, async (page) => {
      await page.keyboard.press('Control+Comma');
      await page.keyboard.press('Meta+Comma');
      await page.keyboard.press('Control+Shift+Comma');
      await page.keyboard.press('F1');
      await page.keyboard.press('Shift+F1');
      await page.keyboard.press('Control+F1');
      assert.deepEqual(await eventos(page), ['atalho:ctrl-virgula', 'atalho:ctrl-virgula', 'atalho:f1']);
      // A shortcut runs while a dialog that is not mandatory is open.
      await page.evaluate(() => LnUI.dialogo({ titulo: 'Aberto', corpo: 'x' }));
      await page.keyboard.press('F1');
      assert.deepEqual(await eventos(page), ['atalho:f1']);
      const cfg = page.locator('#cfg');
      assert.equal(await cfg.getAttribute('aria-label'), 'Configurações');
      assert.equal(await page.evaluate(() => {
        const b = document.createElement('button');
        LnUI.dica(b, 'Configurações', 'Ctrl+,');
        return [b.dataset.tip, b.getAttribute('aria-label'), b.getAttribute('aria-keyshortcuts')].join('|');
      }), 'Configurações · Ctrl+,|Configurações|Control+,');
    });
  });

  it('Esc esconde a dica do botão focado até o foco sair', async () => {
    await comKit({}, async (page) => {
      await page.focus('#btn-comum');
      for (let i = 0; i < 4; i += 1) await page.keyboard.press('Tab');
      assert.equal(await focado(page), 'btn-estrela');
      const dica = () => page.evaluate(() => getComputedStyle(document.getElementById('btn-estrela'), '::after').display);
      assert.equal(await dica(), 'block');
      await page.keyboard.press('Escape');
      assert.equal(await page.locator('#btn-estrela').getAttribute('class'), 'ln-ib ln-tip-l ln-tip-off');
      assert.equal(await dica(), 'none');
      await page.keyboard.press('Tab');
      assert.equal(await page.locator('#btn-estrela').getAttribute('class'), 'ln-ib ln-tip-l');
    });
  });
});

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

describe('capturas', () => {
  it('página do kit no claro e no escuro', async () => {
    const pasta = pastaDeArtefatos();
    for (const [esquema, nome] of [['light', 'kit-claro.png'], ['dark', 'kit-escuro.png']]) {
      await comKit({ esquema, tamanho: { width: 1100, height: 1450 } }, async (page) => {
        await page.evaluate(() => document.fonts.ready);
        assert.equal(await page.evaluate(() => document.fonts.check('13px "IBM Plex Sans"')), true);
        await page.screenshot({ path: join(pasta, nome), animations: 'disabled' });
        await page.click('[aria-label="Fruta: Abacate"]');
        await page.evaluate(() => LnUI.toast('Instalado com sucesso.', { tipo: 'ok', acao: { rotulo: 'Abrir' } }));
        await page.hover('button[aria-label="Mais ações"]');
        await page.screenshot({ path: join(pasta, 'aberto-' + nome), animations: 'disabled' });
        await page.keyboard.press('Escape');
        await page.click('#cfg');
        await page.evaluate(() => { LnUI.confirmar({ titulo: 'Desinstalar LnTarso?', texto: 'Os arquivos do app serão removidos.', ok: 'Desinstalar', perigo: true }); });
        await page.screenshot({ path: join(pasta, 'dialogo-' + nome), animations: 'disabled' });
      });
    }
  });
});
