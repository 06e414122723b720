<?php
/** Phase 1: installs WordPress into the empty database. */
define( 'WP_INSTALLING', true );
require __DIR__ . '/env.php';
require_once ABSPATH . 'wp-admin/includes/upgrade.php';
$result = wp_install( 'Test site', 'admin', 'admin@example.test', false, '', 'admin password' );
if ( empty( $result['user_id'] ) ) {
	fwrite( STDERR, "wp_install failed\n" );
	exit( 1 );
}
$subscriber = wp_insert_user(
	array(
		'user_login' => 'reader',
		'user_pass'  => 'reader password',
		'user_email' => 'reader@example.test',
		'role'       => 'subscriber',
	)
);
if ( is_wp_error( $subscriber ) ) {
	fwrite( STDERR, $subscriber->get_error_message() . "\n" );
	exit( 1 );
}
echo "ok - WordPress installed\n";
