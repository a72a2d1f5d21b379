// The installer page's script: the install and uninstall screens of the launcher.
'use strict';
