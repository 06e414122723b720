<?php
/**
 * Router of PHP's built-in web server for the test site: the content folder's files from the
 * temporary folder, WordPress's own files from the system's copy (the document root), and
 * every other address through WordPress with the test's configuration.
 * Environment: as env.php.
 */

$lr_path = rawurldecode( (string) parse_url( $_SERVER['REQUEST_URI'], PHP_URL_PATH ) );
if ( false !== strpos( $lr_path, '..' ) || false !== strpos( $lr_path, "\0" ) ) {
	http_response_code( 400 );
	return true;
}

if ( 0 === strpos( $lr_path, '/wp-content/' ) ) {
	$lr_file = getenv( 'LR_WP_CONTENT' ) . substr( $lr_path, strlen( '/wp-content' ) );
	$lr_ext  = strtolower( pathinfo( $lr_file, PATHINFO_EXTENSION ) );
	$lr_type = array(
		'css'   => 'text/css',
		'js'    => 'text/javascript',
		'html'  => 'text/html',
		'jpg'   => 'image/jpeg',
		'jpeg'  => 'image/jpeg',
		'png'   => 'image/png',
		'gif'   => 'image/gif',
		'webp'  => 'image/webp',
		'svg'   => 'image/svg+xml',
		'woff'  => 'font/woff',
		'woff2' => 'font/woff2',
		'ttf'   => 'font/ttf',
		'eot'   => 'application/vnd.ms-fontobject',
		'mp3'   => 'audio/mpeg',
	);
	if ( ! is_file( $lr_file ) || ! isset( $lr_type[ $lr_ext ] ) ) {
		http_response_code( 404 );
		return true;
	}
	header( 'Content-Type: ' . $lr_type[ $lr_ext ] );
	header( 'Content-Length: ' . filesize( $lr_file ) );
	readfile( $lr_file );
	return true;
}

if ( '/' !== $lr_path && is_file( '/usr/share/wordpress' . $lr_path ) && '.php' !== substr( $lr_path, -4 ) ) {
	return false;
}

define( 'WP_USE_THEMES', true );
require __DIR__ . '/env.php';
wp();
require ABSPATH . WPINC . '/template-loader.php';
