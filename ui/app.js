// The catalog page's script: starts the kit on the page.
'use strict';

LnUI.iniciar();
