#!/usr/bin/env node
// Writes the expected parse of each input URL, as node's URL reads it, for the C++
// parser's comparison test.
//   node ferramentas/url_referencia.js tests/dados/url/entradas.json tests/dados/url/referencia.json
// The input is a JSON array of texts, or plain text with one URL per line.
'use strict';
const fs = require('fs');

const [entrada, saida] = process.argv.slice(2);
if (!entrada || !saida) {
  console.error('uso: url_referencia.js ENTRADAS SAIDA');
  process.exit(2);
}
const texto = fs.readFileSync(entrada, 'utf8');
let lista;
if (texto.trimStart().startsWith('[')) {
  lista = JSON.parse(texto);
} else {
  lista = texto.split('\n').filter((l) => l.length > 0);
}

const campos = ['href', 'protocol', 'username', 'password', 'hostname', 'port', 'pathname',
  'search', 'hash'];
const vistos = new Set();
const tabela = [];
for (const url of lista) {
  if (typeof url !== 'string') throw new Error('entrada não é texto: ' + JSON.stringify(url));
  if (vistos.has(url)) continue;
  vistos.add(url);
  let u;
  try {
    u = new URL(url);
  } catch {
    tabela.push({ entrada: url, falha: true });
    continue;
  }
  const linha = { entrada: url, falha: false };
  for (const c of campos) linha[c] = u[c];
  tabela.push(linha);
}
const cabecalho = { gerador: 'node ' + process.version, casos: tabela.length };
fs.writeFileSync(saida, JSON.stringify({ ...cabecalho, tabela }, null, 1) + '\n');
console.log(`${tabela.length} casos em ${saida}`);
