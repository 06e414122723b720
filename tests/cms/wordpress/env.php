<?php
/**
 * Loads WordPress from the system's copy with the test's own configuration: its database on
 * a private socket, its content folder in a temporary folder. Nothing of the system's site
 * configuration is read. Environment: LR_WP_SOCKET, LR_WP_CONTENT, LR_WP_URL (the site's
 * address: where the test serves it over HTTP; http://example.test when it is not served).
 */

$lr_socket  = getenv( 'LR_WP_SOCKET' );
$lr_content = getenv( 'LR_WP_CONTENT' );
if ( ! $lr_socket || ! $lr_content ) {
	fwrite( STDERR, "LR_WP_SOCKET and LR_WP_CONTENT must be set\n" );
	exit( 2 );
}

$lr_url = rtrim( getenv( 'LR_WP_URL' ) ? getenv( 'LR_WP_URL' ) : 'http://example.test', '/' );
if ( 'cli' === PHP_SAPI ) {
	// A phase run from the command line poses as a request to the site's front page.
	$lr_host                    = (string) parse_url( $lr_url, PHP_URL_HOST );
	$lr_port                    = (string) ( parse_url( $lr_url, PHP_URL_PORT ) ? parse_url( $lr_url, PHP_URL_PORT ) : 80 );
	$_SERVER['HTTP_HOST']       = '80' === $lr_port ? $lr_host : "$lr_host:$lr_port";
	$_SERVER['SERVER_NAME']     = $lr_host;
	$_SERVER['SERVER_PORT']     = $lr_port;
	$_SERVER['REQUEST_URI']     = '/';
	$_SERVER['REQUEST_METHOD']  = 'GET';
	$_SERVER['SCRIPT_NAME']     = '/index.php';
	$_SERVER['PHP_SELF']        = '/index.php';
	$_SERVER['REMOTE_ADDR']     = '127.0.0.1';
	$_SERVER['SERVER_PROTOCOL'] = 'HTTP/1.1';
}

define( 'ABSPATH', '/usr/share/wordpress/' );
define( 'DB_NAME', 'wordpress' );
define( 'DB_USER', 'root' );
define( 'DB_PASSWORD', '' );
define( 'DB_HOST', 'localhost:' . $lr_socket );
define( 'DB_CHARSET', 'utf8mb4' );
define( 'DB_COLLATE', '' );
foreach ( array( 'AUTH_KEY', 'SECURE_AUTH_KEY', 'LOGGED_IN_KEY', 'NONCE_KEY', 'AUTH_SALT', 'SECURE_AUTH_SALT', 'LOGGED_IN_SALT', 'NONCE_SALT' ) as $lr_key ) {
	define( $lr_key, 'lumarail test ' . $lr_key );
}
define( 'WP_HOME', $lr_url );
define( 'WP_SITEURL', $lr_url );
define( 'WP_CONTENT_DIR', $lr_content );
define( 'WP_CONTENT_URL', $lr_url . '/wp-content' );
define( 'WP_PLUGIN_DIR', $lr_content . '/plugins' );
define( 'WP_PLUGIN_URL', $lr_url . '/wp-content/plugins' );
define( 'WPMU_PLUGIN_DIR', $lr_content . '/mu-plugins' );
define( 'FS_METHOD', 'direct' );
define( 'DISABLE_WP_CRON', true );
define( 'AUTOMATIC_UPDATER_DISABLED', true );
define( 'WP_AUTO_UPDATE_CORE', false );
define( 'WP_HTTP_BLOCK_EXTERNAL', true );
define( 'WP_DEBUG', true );
define( 'WP_DEBUG_DISPLAY', false );
define( 'WP_DEBUG_LOG', false );
$table_prefix = 'wp_'; // phpcs:ignore WordPress.WP.GlobalVariablesOverride

require ABSPATH . 'wp-settings.php';
