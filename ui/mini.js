// The mini window's script: shows the update-and-open flow's state.
'use strict';
