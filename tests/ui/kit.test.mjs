// Page tests of the UI kit's script on its test page: dialogs, toasts, busy buttons, banners,
// announcements, theme, shortcuts and the tokens; and the kit page's screenshots in light and
// dark (a test artefact under the build folder).
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { pastaDeArtefatos } from './apoio.mjs';
import { acao, dialogos, eventos, focado, usarPaginaDoKit } from './kit_comum.mjs';

const comKit = usarPaginaDoKit();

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
        const escolha = document.createElement('select');
        escolha.id = 'escolha';
        escolha.append(new Option('Um'), new Option('Dois'));
        corpo.append(campo, escolha);
        LnUI.dialogo({ titulo: 'Nome', corpo, acoes: [{ rotulo: 'Cancelar' }, { rotulo: 'Salvar', tipo: 'pri' }] });
      });
      assert.equal(await focado(page), 'campo');
      const ordem = [];
      for (let i = 0; i < 5; i += 1) {
        await page.keyboard.press('Tab');
        ordem.push(await focado(page));
      }
      assert.deepEqual(ordem, ['escolha', 'Cancelar', 'Salvar', 'Fechar', 'campo']);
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
