// The kit's manifest tool on a copy of the kit in a temporary folder: on an unchanged kit it
// writes back the bytes that are there, with or without a git history, and after a change of
// the kit it writes the new manifest once and then nothing more.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, describe, it } from 'node:test';

const raiz = join(import.meta.dirname, '..', '..');
const KIT = join('ui', 'vendor', 'lirno-ui');
const ARQUIVOS = ['VERSAO', 'lirno-ui.sha256', 'FONTE.txt', 'lirno-ui.css', 'lirno-ui.js',
  'icones.svg'].map((n) => join(KIT, n)).concat(join('ui', 'index.html'));

let pastas = [];
afterEach(() => {
  for (const p of pastas) rmSync(p, { recursive: true, force: true });
  pastas = [];
});

function copiaDoKit() {
  const pasta = mkdtempSync(join(tmpdir(), 'kit-manifesto-'));
  pastas.push(pasta);
  mkdirSync(join(pasta, 'ferramentas'));
  cpSync(join(raiz, 'ferramentas', 'kit.mjs'), join(pasta, 'ferramentas', 'kit.mjs'));
  cpSync(join(raiz, KIT), join(pasta, KIT), { recursive: true });
  cpSync(join(raiz, 'ui', 'index.html'), join(pasta, 'ui', 'index.html'));
  return pasta;
}

const git = (pasta, ...args) => execFileSync('git', ['-C', pasta, '-c', 'user.name=teste',
  '-c', 'user.email=teste@example.invalid', '-c', 'commit.gpgsign=false', ...args],
{ encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();

function comHistorico(pasta) {
  git(pasta, 'init', '-q');
  git(pasta, 'add', '-A');
  git(pasta, 'commit', '-q', '-m', 'kit');
}

const manifesto = (pasta) => execFileSync(process.execPath,
  [join(pasta, 'ferramentas', 'kit.mjs'), 'manifesto'], { stdio: ['ignore', 'pipe', 'pipe'] });
// One character a byte, so that a difference reads as text.
const bytes = (pasta) =>
  Object.fromEntries(ARQUIVOS.map((a) => [a, readFileSync(join(pasta, a), 'latin1')]));

describe('kit.mjs manifesto', () => {
  for (const [caso, preparar] of [['sem histórico', () => {}], ['com histórico', comHistorico]]) {
    it(`num kit sem mudança não muda nada, duas vezes seguidas (${caso})`, () => {
      const pasta = copiaDoKit();
      preparar(pasta);
      const antes = bytes(pasta);
      for (const vez of [1, 2]) {
        manifesto(pasta);
        assert.deepEqual(bytes(pasta), antes, `run ${vez}`);
      }
    });
  }

  it('depois de uma mudança do kit refaz o manifesto uma vez, com o commit do kit', () => {
    const pasta = copiaDoKit();
    comHistorico(pasta);
    const antes = bytes(pasta);
    appendFileSync(join(pasta, KIT, 'lirno-ui.css'), '/* mudança */\n');
    manifesto(pasta);
    const depois = bytes(pasta);
    assert.notDeepEqual(depois[join(KIT, 'lirno-ui.sha256')], antes[join(KIT, 'lirno-ui.sha256')]);
    const fonte = depois[join(KIT, 'FONTE.txt')].split('\n');
    assert.equal(fonte[3], `commit: ${git(pasta, 'rev-parse', 'HEAD')}`);
    manifesto(pasta);
    assert.deepEqual(bytes(pasta), depois);
  });
});
