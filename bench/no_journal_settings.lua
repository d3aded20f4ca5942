-- The same installer without the install journal: the upgrade benchmark's reference.
global_no_install_journal = true
